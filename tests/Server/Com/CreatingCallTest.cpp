// The text of a creating call: what a listing of live objects shows for the call that made each
// one, and when the call under way is recorded at all.

#include "Server/Com/CreatingCall.h"
#include "tests/Support/RawVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::RawVariant;

// A named argument's DISPID is an index into this list: 2 is ReadOnly, while 9 lies past the end
// and is therefore expected as "#9" in the text.
constexpr std::string_view kOpenParameters[] = {"Filename", "UpdateLinks", "ReadOnly"};
constexpr com::Member kOpen{"Open", 682, com::kMethod, kOpenParameters, 1};

// The position is what goes into rgdispidNamedArgs: an index into kOpenParameters, or
// DISPID_PROPERTYPUT for the new value of a property write.
struct NamedArgument {
    DISPID position;
    RawVariant value;
};

struct CallTextCase {
    const char* name;
    std::vector<RawVariant> positional; // in source order
    std::vector<NamedArgument> named;
    WORD flags;
    std::string expected;
};

// Lays the case out as an Invoke caller would and returns what CallText makes of it. The slots are
// shallow copies, so their strings and references still belong to aCase, which must outlive the
// call. For Open("a.xls", ReadOnly:=True, #9:=3) the slots are True, 3, "a.xls" and the names 2,
// 9.
std::string TextOf(const CallTextCase& aCase)
{
    std::vector<VARIANT> slots;
    std::vector<DISPID> names;
    for (const NamedArgument& argument : aCase.named) {
        slots.push_back(argument.value.Raw());
        names.push_back(argument.position);
    }
    // rgvarg holds the named arguments first, matching the names one for one, and then the
    // positional ones from last to first.
    for (auto it = aCase.positional.rbegin(); it != aCase.positional.rend(); ++it)
        slots.push_back(it->Raw());
    DISPPARAMS params{slots.empty() ? nullptr : slots.data(), names.empty() ? nullptr : names.data(),
                      static_cast<UINT>(slots.size()), static_cast<UINT>(names.size())};
    return com::CallText(kOpen.name, &kOpen, aCase.flags, &params);
}

TEST(CreatingCallText, ShowsTheCallAsAScriptWouldWriteIt)
{
    // The by-reference case stores pointers to these two, so they have to live until the loop
    // below has run.
    LONG row = 7;
    RawVariant inner = RawVariant::Text("Sheet1");
    // Worked limits: the 60 x's shrink to 37 and three dots, 40 characters between the quotes.
    // Four arguments with the last one missing end after False, with no trailing comma. A null
    // IDispatch still reads as "object", and an error code is shown in hex.
    const CallTextCase cases[] = {
        {"no arguments", {}, {}, DISPATCH_METHOD, "Open"},
        {"numbers in source order", {RawVariant::I4(1), RawVariant::I2(2)}, {}, DISPATCH_METHOD, "Open(1, 2)"},
        {"a text in quotes, a quote doubled",
         {RawVariant::Text("say \"hi\"")},
         {},
         DISPATCH_METHOD,
         "Open(\"say \"\"hi\"\"\")"},
        {"doubles, booleans, the null and empty values",
         {RawVariant::R8(2.5), RawVariant::Bool(true), RawVariant::Null(), RawVariant::Empty()},
         {},
         DISPATCH_METHOD,
         "Open(2.5, True, Null, Empty)"},
        {"a left-out argument between others, none at the end",
         {RawVariant::Text("a.xls"), RawVariant::Missing(), RawVariant::Bool(false), RawVariant::Missing()},
         {},
         DISPATCH_METHOD,
         "Open(\"a.xls\", , False)"},
        {"named arguments by their parameter's name",
         {RawVariant::Text("a.xls")},
         {{2, RawVariant::Bool(true)}, {9, RawVariant::I4(3)}},
         DISPATCH_METHOD,
         "Open(\"a.xls\", ReadOnly:=True, #9:=3)"},
        {"a property write's new value",
         {RawVariant::I4(2)},
         {{DISPID_PROPERTYPUT, RawVariant::I4(5)}},
         DISPATCH_PROPERTYPUT,
         "Open(2) = 5"},
        {"arguments by reference as the values they refer to",
         {RawVariant::Built(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &row; }),
          RawVariant::Built(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner.Get(); })},
         {},
         DISPATCH_METHOD,
         "Open(7, \"Sheet1\")"},
        {"an object and an error code",
         {RawVariant::Dispatch(nullptr), RawVariant::Error(DISP_E_TYPEMISMATCH)},
         {},
         DISPATCH_METHOD,
         "Open(object, Error 80020005)"},
        {"a long text cut short",
         {RawVariant::Text(std::string(60, 'x'))},
         {},
         DISPATCH_METHOD,
         "Open(\"" + std::string(37, 'x') + "...\")"},
    };
    for (const CallTextCase& c : cases)
        EXPECT_EQ(TextOf(c), c.expected) << c.name;
}

TEST(CreatingCallText, IsCutShortWholeWhenTheArgumentsAreMany)
{
    // Uncut, the text would take 284 characters: 5 for "Open(", 200 for forty quoted abc, 78 for
    // the separators and 1 for the bracket. The limit of 120 includes the dots, so the closing
    // bracket is lost too.
    std::vector<RawVariant> many;
    for (int index = 0; index < 40; ++index)
        many.push_back(RawVariant::Text("abc"));
    const std::string text = TextOf({"many", std::move(many), {}, DISPATCH_METHOD, ""});
    EXPECT_EQ(text.size(), 120U);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
}

// The text is asked of blocks nobody has validated yet: one naming more arguments than it holds
// is read no further than it holds (under AddressSanitizer a read past rgvarg fails).
TEST(CreatingCallText, ReadsNoArgumentPastTheBlock)
{
    const RawVariant value = RawVariant::Bool(true);
    // Two names against one value: the first pairs with the only slot, and 9 has no slot left, so
    // it must not appear in the text.
    DISPID names[] = {2, 9};
    DISPPARAMS overNamed{const_cast<VARIANT*>(&value.Raw()), names, 1, 2};
    EXPECT_EQ(com::CallText(kOpen.name, &kOpen, DISPATCH_METHOD, &overNamed), "Open(ReadOnly:=True)");
    DISPPARAMS namesMissing{const_cast<VARIANT*>(&value.Raw()), nullptr, 1, 1};
    EXPECT_EQ(com::CallText(kOpen.name, &kOpen, DISPATCH_METHOD, &namesMissing), "Open(True)")
        << "without their DISPIDs the arguments count as positional";
}

// Recording is a switch that outlives a single call, so the test sets it explicitly at the start
// and turns it off again at the end.
TEST(CreatingCall, TheOutermostCallUnderWayIsRecordedOnlyWhileRecordingIsOn)
{
    com::SetCreatingCallsRecorded(false);
    {
        const com::CallUnderWay call("CreateInstance");
        EXPECT_EQ(com::CurrentCreatingCall(), nullptr);
    }
    com::SetCreatingCallsRecorded(true);
    EXPECT_EQ(com::CurrentCreatingCall(), nullptr) << "no call under way";
    {
        const RawVariant index = RawVariant::I4(1);
        DISPPARAMS params{const_cast<VARIANT*>(&index.Raw()), nullptr, 1, 0};
        // The call counts as under way for as long as this object lives. The argument and its
        // block are declared before it, so they are destroyed after it.
        const com::CallUnderWay outer(kOpen, DISPATCH_METHOD, params);
        const std::shared_ptr<const std::string> first = com::CurrentCreatingCall();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first, "Open(1)");
        // A nested call must not replace the outer text. Comparing the shared pointers checks for
        // the very same string, which equal contents alone would not prove.
        const com::CallUnderWay inner("Next");
        EXPECT_EQ(com::CurrentCreatingCall(), first) << "one text, shared by the call's objects";
    }
    EXPECT_EQ(com::CurrentCreatingCall(), nullptr);
    com::SetCreatingCallsRecorded(false);
}

} // namespace
} // namespace wbs::test
