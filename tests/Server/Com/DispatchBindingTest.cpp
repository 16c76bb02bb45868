// The dispatch base on a small object of its own: how arguments bind to parameters by position
// and by name, what a read with arguments to spare and a write to a read-only property pass on
// to the default member, and the answers to calls that do not fit.

#include "Server/Com/DispatchObject.h"
#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "tests/Server/ServerCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace wbs::test {
namespace {

using com::InvokeArguments;
using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;

// Positions in these lists serve as the DISPIDs of named arguments, so Password is 2 and Backup is
// 3. Reordering a list changes what the tests below bind to.
constexpr std::string_view kSaveParameters[] = {"Filename", "FileFormat", "Password", "Backup"};
constexpr std::string_view kSlotParameters[] = {"Row", "Column"};

// A "shelf" whose Slot(row, column) is a "box"; a box's default member is its text, and with an
// index the box of that number. Every call writes what it was given into the shared log.
constexpr Member kShelfMembers[] = {
    {"Save", 1, kMethod, kSaveParameters, 1},
    {"Slot", 2, kGet, kSlotParameters, 1},
    {"Boxes", 3, kGet},
    {"Label", 4, kGet | kPut},
    {"Size", 5, kGet},
};
// The index is optional, which lets one default member serve both as the box's text and as the way
// to a numbered box. It is also what allows arguments left over from an outer call to be taken
// here.
constexpr std::string_view kBoxDefaultParameters[] = {"Index"};
constexpr Member kBoxMembers[] = {
    {"_Default", DISPID_VALUE, kGet | kPut, kBoxDefaultParameters},
};

// Renders the first aCount parameters by position, with "-" for one left out. Values go through
// the conversion to text, so the number 51 shows as 51 and a true boolean as -1.
std::string Shown(const InvokeArguments& anArguments, UINT aCount)
{
    std::string text;
    for (UINT index = 0; index < aCount; ++index) {
        const std::optional<std::string> value = anArguments.OptionalText(index);
        text += (index > 0 ? "," : "") + value.value_or("-");
    }
    return text;
}

// A box carries its path in its name: reading item 2 of "boxes" gives a box called "boxes.2", so a
// later log entry or text tells which object answered. The log is held by reference and has to
// outlive each box.
class Box final : public com::DispatchObject {
public:
    Box(std::string& aLog, std::string aName) : DispatchObject(kBoxMembers, "Box"), mLog(aLog), mName(std::move(aName))
    {}

private:
    bool IsDisconnected() const noexcept override { return false; }
    void Call(const Member&, com::MemberAccess anAccess, const InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override
    {
        if (anArguments.Any()) {
            // Throws before anything is logged when the argument is no number; the tests see that
            // as DISP_E_TYPEMISMATCH.
            const LONG index = anArguments.RequiredLong(0);
            // Refused ahead of the log entry as well, so index 0 leaves no trace. The refusal test
            // relies on this to fail inside the box while the caller named a member of the shelf.
            if (index < 1)
                throw com::Refusal();
            mLog += mName + "(" + std::to_string(index) + ")";
            if (anAccess == kPut)
                mLog += "=" + anArguments.NewText();
            else
                com::SetObject(aResult, com::MakeObject<Box>(mLog, mName + "." + std::to_string(index)));
            return;
        }
        // Without an index a write is logged, but a read just hands back the text and leaves the
        // log as it was.
        if (anAccess == kPut)
            mLog += mName + "=" + anArguments.NewText();
        else
            com::SetText(aResult, "text of " + mName);
    }

    std::string& mLog;
    std::string mName;
};

// The members differ in what they answer, and the tests depend on that: Slot and Boxes give
// objects that can take further arguments or a value, while Label gives a text and Size a number,
// which cannot. Boxes logs nothing itself, so an entry such as "boxes(2)" comes from the box.
class Shelf final : public com::DispatchObject {
public:
    explicit Shelf(std::string& aLog) : DispatchObject(kShelfMembers, "Shelf"), mLog(aLog) {}

private:
    bool IsDisconnected() const noexcept override { return false; }
    void Call(const Member& aMember, com::MemberAccess anAccess, const InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override
    {
        switch (aMember.id) {
        case 1: mLog += "Save(" + Shown(anArguments, 4) + ")"; return;
        case 2:
            // Logged before the box exists, so the log reads in the order the call travels:
            // "Slot(2,3)" and then "box=five".
            mLog += "Slot(" + Shown(anArguments, 2) + ")";
            return com::SetObject(aResult, com::MakeObject<Box>(mLog, "box"));
        case 3: return com::SetObject(aResult, com::MakeObject<Box>(mLog, "boxes"));
        case 4:
            if (anAccess == kPut)
                mLog += "Label=" + anArguments.NewText();
            else
                com::SetText(aResult, "label");
            return;
        default: return com::SetLong(aResult, 3);
        }
    }

    std::string& mLog;
};

// Resolves a member name followed by parameter names in one GetIDsOfNames call and returns the
// member's id, also when the answer is a failure. At least one name is needed, since the first id
// is read unconditionally.
DISPID NamedId(IDispatch* anObject, std::initializer_list<const OLECHAR*> aNames, std::vector<DISPID>& anIds,
               HRESULT& anAnswer)
{
    std::vector<LPOLESTR> names;
    for (const OLECHAR* name : aNames)
        names.push_back(const_cast<LPOLESTR>(name));
    // A filler that matches no expected id, so an entry GetIDsOfNames leaves unwritten shows up in
    // the comparison.
    anIds.assign(names.size(), 12345);
    anAnswer = anObject->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), LOCALE_SYSTEM_DEFAULT,
                                       anIds.data());
    return anIds[0];
}

// One Invoke with positional arguments (source order) and named ones.
Answer InvokeNamed(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<Arg> aPositional,
                   std::vector<std::pair<DISPID, Arg>> aNamed)
{
    // Named arguments take the first slots and positional ones follow in reverse, as DISPPARAMS
    // requires. An argErr counts in this order too: 0 is the first named argument if there is one,
    // otherwise the last positional one.
    std::vector<VARIANT> slots;
    std::vector<DISPID> names;
    for (auto& [name, value] : aNamed) {
        names.push_back(name);
        slots.push_back(value.Get());
    }
    for (auto it = aPositional.rbegin(); it != aPositional.rend(); ++it)
        slots.push_back(it->Get());
    DISPPARAMS params{slots.empty() ? nullptr : slots.data(), names.empty() ? nullptr : names.data(),
                      static_cast<UINT>(slots.size()), static_cast<UINT>(names.size())};
    Answer answer;
    // Zeroed because a call that raises no exception may leave it untouched; SysFreeString accepts
    // the null strings that remain. After an exception the caller owns the three strings and frees
    // them, once the description has been read.
    EXCEPINFO info{};
    answer.hr = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, &params,
                                 answer.value.ReleaseAndGetAddressOf(), &info, &answer.argErr);
    answer.description = Narrow(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return answer;
}

// Each test gets a fresh log and shelf. The log is declared first so that it is destroyed last,
// since the shelf and its boxes keep a reference to it.
class DispatchBindingTest : public ::testing::Test {
protected:
    std::string log;
    ComPtr<IDispatch> shelf = com::MakeObject<Shelf>(log);
};

TEST_F(DispatchBindingTest, NamesAndParameterNamesResolveWithoutRegardToCase)
{
    std::vector<DISPID> ids;
    HRESULT answer = E_FAIL;
    EXPECT_EQ(NamedId(shelf.Get(), {OLESTR("SAVE"), OLESTR("password"), OLESTR("FILENAME")}, ids, answer), 1);
    EXPECT_EQ(answer, S_OK);
    // The member's DISPID comes first, then the positions of the parameters within Save: Password
    // 2, Filename 0.
    EXPECT_EQ(ids, (std::vector<DISPID>{1, 2, 0}));
    NamedId(shelf.Get(), {OLESTR("Save"), OLESTR("Pass"), OLESTR("Backup")}, ids, answer);
    EXPECT_EQ(answer, DISP_E_UNKNOWNNAME);
    // A prefix such as "Pass" is no match, yet the names around it are still resolved although the
    // call as a whole fails.
    EXPECT_EQ(ids, (std::vector<DISPID>{1, DISPID_UNKNOWN, 3}));
    NamedId(shelf.Get(), {OLESTR("Nothing"), OLESTR("Filename")}, ids, answer);
    EXPECT_EQ(answer, DISP_E_UNKNOWNNAME);
    // Parameter names are looked up within the member, so with an unknown member even a valid
    // "Filename" stays unknown.
    EXPECT_EQ(ids, (std::vector<DISPID>{DISPID_UNKNOWN, DISPID_UNKNOWN}));
}

TEST_F(DispatchBindingTest, ArgumentsBindByPositionAndByNameAndMayBeLeftOut)
{
    Arg referenced = Arg::Str("e");
    Arg reference = Arg::Of(VT_BSTR | VT_BYREF);
    // The reference points at the BSTR held by the other Arg, which therefore has to stay alive
    // through the loop.
    reference.Get().pbstrVal = &referenced.Get().bstrVal;
    const struct {
        const char* what;
        std::vector<Arg> positional;
        std::vector<std::pair<DISPID, Arg>> named;
        const char* bound;
    } calls[] = {
        {"positional", {Arg::Str("a"), Arg::I4(51)}, {}, "Save(a,51,-,-)"},
        {"named only", {}, {{3, Arg::Bool(true)}, {0, Arg::Str("b")}}, "Save(b,-,-,-1)"},
        {"positional then named", {Arg::Str("c")}, {{2, Arg::Str("pw")}}, "Save(c,-,pw,-)"},
        {"left out in the middle",
         {Arg::Str("d"), Arg::Missing(), Arg::Missing(), Arg::Bool(false)},
         {},
         "Save(d,-,-,0)"},
        {"a reference", {reference}, {{3, Arg::Missing()}}, "Save(e,-,-,-)"},
    };
    for (const auto& call : calls) {
        log.clear();
        const Answer answer = InvokeNamed(shelf.Get(), 1, DISPATCH_METHOD, call.positional, call.named);
        EXPECT_EQ(answer.hr, S_OK) << call.what;
        EXPECT_EQ(log, call.bound) << call.what;
    }
}

TEST_F(DispatchBindingTest, CallsThatDoNotFitTheParametersAreRefused)
{
    // Where one argument is to blame, argErr is its slot: with Backup's neighbour FileFormat named
    // twice, the second mention sits in slot 1. 0xFFFFFFFF is expected where the fault is the
    // count or an absent value. Naming a parameter already filled by position counts as not found.
    const struct {
        const char* what;
        std::vector<Arg> positional;
        std::vector<std::pair<DISPID, Arg>> named;
        HRESULT expected;
        UINT argErr;
    } calls[] = {
        {"too many",
         {Arg::Str("a"), Arg::I4(1), Arg::I4(2), Arg::I4(3), Arg::I4(4)},
         {},
         DISP_E_BADPARAMCOUNT,
         0xFFFFFFFFu},
        {"required left out", {Arg::Missing()}, {}, DISP_E_PARAMNOTOPTIONAL, 0xFFFFFFFFu},
        {"required not given", {}, {{1, Arg::I4(51)}}, DISP_E_PARAMNOTOPTIONAL, 0xFFFFFFFFu},
        {"unknown name", {Arg::Str("a")}, {{7, Arg::I4(1)}}, DISP_E_PARAMNOTFOUND, 0},
        {"named twice", {Arg::Str("a")}, {{1, Arg::I4(1)}, {1, Arg::I4(2)}}, DISP_E_PARAMNOTFOUND, 1},
        {"named and positional", {Arg::Str("a")}, {{0, Arg::Str("b")}}, DISP_E_PARAMNOTFOUND, 0},
        {"new value for a method", {Arg::Str("a")}, {{DISPID_PROPERTYPUT, Arg::I4(1)}}, DISP_E_PARAMNOTFOUND, 0},
    };
    for (const auto& call : calls) {
        log.clear();
        const Answer answer = InvokeNamed(shelf.Get(), 1, DISPATCH_METHOD, call.positional, call.named);
        EXPECT_EQ(answer.hr, call.expected) << call.what;
        EXPECT_EQ(answer.argErr, call.argErr) << call.what;
        // Binding is checked before the member runs; Save would have logged itself otherwise.
        EXPECT_EQ(log, "") << call.what << ": nothing is done";
    }
}

TEST_F(DispatchBindingTest, AReadWithArgumentsToSparePassesThemToTheDefaultMember)
{
    // Boxes has no parameters: Boxes(2) is Boxes' default member with 2, as Worksheets(1) is.
    const ComPtr<IDispatch> second = GetObject(shelf.Get(), 3, {Arg::I4(2)});
    ASSERT_TRUE(second);
    EXPECT_EQ(log, "boxes(2)");
    // Shows that the object returned is the one the box made for index 2, not the "boxes" object
    // on the way to it.
    EXPECT_EQ(Narrow(Get(second.Get(), DISPID_VALUE).value->bstrVal), "text of boxes.2");

    // Slot takes two; a third goes on, and a fourth to the default of what that answers.
    log.clear();
    // Slot consumes 1 and 2, the box it returns takes 3 and answers "box.3", and that one takes 4.
    // A single Invoke runs all three steps.
    const ComPtr<IDispatch> deep = GetObject(shelf.Get(), 2, {Arg::I4(1), Arg::I4(2), Arg::I4(3), Arg::I4(4)});
    ASSERT_TRUE(deep);
    EXPECT_EQ(log, "Slot(1,2)box(3)box.3(4)");

    // Nothing takes what is left of a call whose result is no object, or has no default with parameters.
    EXPECT_EQ(Get(shelf.Get(), 5, {Arg::I4(1)}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Get(shelf.Get(), 4, {Arg::I4(1)}).hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchBindingTest, AWriteToAReadOnlyPropertyAssignsTheDefaultMemberOfItsObject)
{
    // Slot has no write, so it is read with 2 and 3, and the value goes to the default member of
    // the box it returns.
    ASSERT_EQ(Put(shelf.Get(), 2, Arg::Str("five"), {Arg::I4(2), Arg::I4(3)}).hr, S_OK);
    EXPECT_EQ(log, "Slot(2,3)box=five");
    log.clear();
    ASSERT_EQ(Put(shelf.Get(), 3, Arg::Str("six"), {Arg::I4(4)}).hr, S_OK);
    EXPECT_EQ(log, "boxes(4)=six") << "the index goes to the default member, which takes the value";

    // A property with a write of its own keeps it; one whose value is no object cannot be written.
    log.clear();
    ASSERT_EQ(Put(shelf.Get(), 4, Arg::Str("new")).hr, S_OK);
    EXPECT_EQ(log, "Label=new");
    EXPECT_EQ(Put(shelf.Get(), 5, Arg::I4(1)).hr, DISP_E_MEMBERNOTFOUND);
    // Save is a method, so a property write finds no member to write to, however well the
    // arguments would fit.
    EXPECT_EQ(Invoke(shelf.Get(), 1, DISPATCH_PROPERTYPUT, {Arg::Str("a"), Arg::I4(1)}).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchBindingTest, ARefusalOnTheWayIsDescribedByTheMemberTheCallerNamed)
{
    // The box throws the refusal, but the description names Boxes and Shelf, the member and class
    // the caller addressed. "Get" or "set" likewise follows the caller's own access.
    const Answer read = Get(shelf.Get(), 3, {Arg::I4(0)});
    EXPECT_EQ(read.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(read.description, "Unable to get the Boxes property of the Shelf class");
    const Answer written = Put(shelf.Get(), 3, Arg::Str("x"), {Arg::I4(0)});
    EXPECT_EQ(written.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(written.description, "Unable to set the Boxes property of the Shelf class");
    // A conversion failure keeps its own code instead of becoming an exception, and argErr points
    // at the caller's only argument.
    const Answer mismatch = Get(shelf.Get(), 3, {Arg::Str("two")});
    EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mismatch.argErr, 0u);
}

TEST_F(DispatchBindingTest, AnObjectConvertsAsItsDefaultValue)
{
    // Read without arguments, so this is the "boxes" object itself, whose default value is a text.
    const ComPtr<IDispatch> box = GetObject(shelf.Get(), 3);
    Arg object = Arg::Object(box.Get());
    EXPECT_EQ(com::AsText(object.Get()), "text of boxes");
    EXPECT_EQ(com::AsDouble(object.Get()), std::nullopt) << "a text that is no number";
    // The shelf's member table has no DISPID_VALUE entry, so there is no default value to convert
    // and the answer is empty instead of an error.
    Arg withoutDefault = Arg::Object(shelf.Get());
    EXPECT_EQ(com::AsText(withoutDefault.Get()), std::nullopt);
}

} // namespace
} // namespace wbs::test
