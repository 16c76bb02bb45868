/*
 * Checks the reading side: how VARIANTs that a server may return become integers, Booleans,
 * singles, dispatch pointers and text, and which exception is raised when they cannot. Values are
 * built with exact kinds by RawVariant, so each conversion meets the very tag and payload under
 * test. Failures are checked by class name, message and error code, because a wrong type and an
 * overflow raise the same family of exceptions. Dates are compared both with the program's own
 * regional format and with what the operating system writes for that day.
 */
#include "Source/ExcelUtilities/VariantConversions.h"

#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/RegionalSettings.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

using namespace quillmark::test;

using quillmark::test::BstrText;
using quillmark::test::RawVariant;

namespace {

TEST(VariantConversionsTest, IntegerReadingRoundsHalfToEvenAndKeepsUnsignedBits)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        std::int32_t Expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.5000001
    // is past the half and gives 3. Currency is an integer counting ten-thousandths and follows
    // the same rule: 25000 is 2.5 and gives 2, 25001 is 2.5001 and gives 3. A UI4 is not range
    // checked but keeps its bits, so 0xFFFFFFFF reads as -1.
    const std::vector<Case> cases{
        {"empty", RawVariant::Empty(), 0},
        {"I1", RawVariant::I1(-8), -8},
        {"I2", RawVariant::I2(-300), -300},
        {"UI2", RawVariant::UI2(65535), 65535},
        {"UI4 keeps its bits", RawVariant::UI4(0xFFFFFFFFu), -1},
        {"I8", RawVariant::I8(-2147483647LL - 1), -2147483647 - 1},
        {"R8 15.0", RawVariant::R8(15.0), 15},
        {"R8 2.5", RawVariant::R8(2.5), 2},
        {"R8 3.5", RawVariant::R8(3.5), 4},
        {"R8 -2.5", RawVariant::R8(-2.5), -2},
        {"R8 2.5000001", RawVariant::R8(2.5000001), 3},
        {"R4 0.5", RawVariant::R4(0.5f), 0},
        {"date 1.5", RawVariant::Date(1.5), 2},
        {"currency 2.5", RawVariant::Currency(25000), 2},
        {"currency 3.5", RawVariant::Currency(35000), 4},
        {"currency -2.5", RawVariant::Currency(-25000), -2},
        {"currency 2.5001", RawVariant::Currency(25001), 3},
        {"text 12", RawVariant::Text("12"), 12},
        {"text -12 with blanks", RawVariant::Text(" -12 "), -12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToInt32(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, UnsignedReadingTakesTheSignedBitsOfAColour)
{
    EXPECT_EQ(ToUInt32(RawVariant::R8(16711680.0)), 0xFF0000u);
    EXPECT_EQ(ToUInt32(RawVariant::I4(-2147483647 - 1)), 0x80000000u);
    // 4278190080 is above the largest signed 32-bit integer, and ToInt32 raises for such a double.
    // The unsigned reading has to accept it, since a colour with its top byte set can arrive this
    // way.
    EXPECT_EQ(ToUInt32(RawVariant::R8(4278190080.0)), 0xFF000000u);
    // FromUInt32 stores these bits as VT_I4 -1, and reading them back as unsigned restores
    // 0xFFFFFFFF, so colours survive the round trip.
    EXPECT_EQ(ToUInt32(OleVariant::FromUInt32(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

TEST(VariantConversionsTest, BooleanReading)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        bool Expected;
    };
    // Whatever is not zero is true, with no rounding first: 0.25 would otherwise become 0 and read
    // as false. A VT_BOOL may hold -1, the COM form, or 1, the form FromBool stores, and both are
    // true. A text may be one of the words or a number, so "0" is false and "1.5" is true.
    const std::vector<Case> cases{
        {"empty", RawVariant::Empty(), false},
        {"VT_BOOL -1", RawVariant::BoolStored(-1), true},
        {"VT_BOOL 1", RawVariant::BoolStored(1), true},
        {"VT_BOOL 0", RawVariant::BoolStored(0), false},
        {"I4 2", RawVariant::I4(2), true},
        {"I4 0", RawVariant::I4(0), false},
        {"R8 0.25", RawVariant::R8(0.25), true},
        {"currency 0", RawVariant::Currency(0), false},
        {"text true", RawVariant::Text("true"), true},
        {"text False", RawVariant::Text("False"), false},
        {"text 0", RawVariant::Text("0"), false},
        {"text 1.5", RawVariant::Text("1.5"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToBoolean(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, SingleReadingRoundsTheDoubleToTheNearestSingle)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        float Expected;
    };
    // The results are compared exactly, with no tolerance. The double 0.1 rounds to the single
    // 0.1f, and a single that was widened by FromSingle comes back unchanged. Currency 125000
    // stands for 12.5, and "1.5E2" is read as 150.
    const std::vector<Case> cases{
        {"empty", RawVariant::Empty(), 0.0f},
        {"R8 0.1", RawVariant::R8(0.1), 0.1f},
        {"exact single 0.1", OleVariant::FromSingle(0.1f), 0.1f},
        {"I4", RawVariant::I4(60), 60.0f},
        {"currency", RawVariant::Currency(125000), 12.5f},
        {"text", RawVariant::Text("12.5"), 12.5f},
        {"text with exponent", RawVariant::Text("1.5E2"), 150.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSingle(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, FailuresRaiseTheirClassWithTheExactText)
{
    // An object that denies IDispatch when asked for it. Held as VT_UNKNOWN, it makes ToDispatch
    // fail although the variant does hold an object.
    auto refusing = RecordingDispatch::Create();
    refusing->SetOffersDispatch(false);
    const std::string mismatch = "Invalid variant type cast";
    struct Case {
        const char* Name;
        std::function<void()> Convert;
        std::string ClassName;
        std::string Message;
    };
    // Two families of failure. Null, and whatever ToDispatch cannot turn into an object, raise
    // EVariantTypeCastError naming the source and target kinds; the integer readings name Int64 as
    // their target even when 32 bits were asked for. A text that does not parse, or a kind with no
    // number, Boolean or text form, raises plain EVariantError with the fixed message. "12.5"
    // fails as an integer: a text is not rounded the way a double is.
    const std::vector<Case> cases{
        {"null to integer", [] { ToInt32(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Int64)"},
        {"null to unsigned", [] { ToUInt32(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Int64)"},
        {"null to Boolean", [] { ToBoolean(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Boolean)"},
        {"null to single", [] { ToSingle(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Double)"},
        {"null to text", [] { ToByteString(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (String)"},
        {"null to dispatch", [] { ToDispatch(RawVariant::Null()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Dispatch)"},
        {"integer to dispatch", [] { ToDispatch(RawVariant::I4(1)); }, "EVariantTypeCastError",
         "Could not convert variant of type (Integer) into type (Dispatch)"},
        {"text to dispatch", [] { ToDispatch(RawVariant::Text("x")); }, "EVariantTypeCastError",
         "Could not convert variant of type (OleStr) into type (Dispatch)"},
        {"refused IDispatch", [&] { ToDispatch(RawVariant::Unknown(refusing.Get())); }, "EVariantTypeCastError",
         "Could not convert variant of type (Unknown) into type (Dispatch)"},
        {"text abc to integer", [] { ToInt32(RawVariant::Text("abc")); }, "EVariantError", mismatch},
        {"text 12.5 to integer", [] { ToInt32(RawVariant::Text("12.5")); }, "EVariantError", mismatch},
        {"text to Boolean", [] { ToBoolean(RawVariant::Text("maybe")); }, "EVariantError", mismatch},
        {"text to single", [] { ToSingle(RawVariant::Text("1,5x")); }, "EVariantError", mismatch},
        {"long text to single", [] { ToSingle(RawVariant::Text(std::string(256, '1'))); }, "EVariantError", mismatch},
        {"dispatch to integer", [&] { ToInt32(RawVariant::Dispatch(refusing.Get())); }, "EVariantError", mismatch},
        {"error to Boolean", [] { ToBoolean(RawVariant::Error(DISP_E_PARAMNOTFOUND)); }, "EVariantError", mismatch},
        {"dispatch to text", [&] { ToByteString(RawVariant::Dispatch(refusing.Get())); }, "EVariantError", mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Convert();
            ADD_FAILURE() << "no exception";
        } catch (const EVariantError& anError) {
            // The handler takes the base class, so the class name is what tells
            // EVariantTypeCastError from a plain EVariantError.
            EXPECT_EQ(std::string(anError.ClassName()), c.ClassName);
            EXPECT_EQ(anError.Message(), c.Message);
            EXPECT_EQ(anError.ErrCode(), DISP_E_TYPEMISMATCH);
        }
    }
    // Several cases wrapped this object in a variant and then threw. A count of 1 shows that
    // unwinding released each of those references.
    EXPECT_EQ(refusing->RefCount(), 1u);
}

TEST(VariantConversionsTest, ValuesBeyondTheTargetRangeRaiseInsteadOfWrapping)
{
    // Each number lies outside the signed 32-bit range, whose upper end is 2147483647. The
    // currency 2^62 counts ten-thousandths, so it stands for about 4.6e14 and is still too large
    // after scaling. The code must be DISP_E_OVERFLOW: "99999999999" is a well-formed number,
    // unlike "abc", which is reported as a type mismatch.
    for (const RawVariant& value : {RawVariant::R8(3e9), RawVariant::I8(1LL << 40), RawVariant::Text("99999999999"),
                                    RawVariant::Currency(1LL << 62)}) {
        try {
            ToInt32(value);
            ADD_FAILURE() << "no exception for kind " << value.Type();
        } catch (const EVariantError& anError) {
            EXPECT_EQ(anError.ErrCode(), DISP_E_OVERFLOW);
        }
    }
    // 5e9 is beyond 4294967295, the largest unsigned 32-bit value, and 1e300 is far beyond the
    // largest finite single, about 3.4e38.
    EXPECT_THROW(ToUInt32(RawVariant::R8(5e9)), EVariantError);
    EXPECT_THROW(ToSingle(RawVariant::R8(1e300)), EVariantError);
}

TEST(VariantConversionsTest, DispatchReadingHandsOutOneReference)
{
    auto object = RecordingDispatch::Create();
    // Empty gives a null pointer without an exception, whereas Null raises, as the failure table
    // shows.
    EXPECT_FALSE(ToDispatch(RawVariant::Empty()));
    {
        const OleVariant held = RawVariant::Dispatch(object.Get());
        const auto result = ToDispatch(held);
        EXPECT_EQ(result.Get(), object.Get());
        // The test, held and result own one reference each. The result has its own, so it may
        // outlive the variant it was read from.
        EXPECT_EQ(object->RefCount(), 3u);
    }
    {
        const OleVariant unknown = RawVariant::Unknown(object.Get());
        const auto result = ToDispatch(unknown);
        EXPECT_EQ(result.Get(), static_cast<IDispatch*>(object.Get()));
        // The byref variant stores the address of this local, not the pointer itself, so raw has
        // to live as long as byref is read.
        IDispatch* raw = object.Get();
        const OleVariant byref = RawVariant::Built(VT_BYREF | VT_DISPATCH, [&](VARIANT& v) { v.ppdispVal = &raw; });
        EXPECT_EQ(ToDispatch(byref).Get(), object.Get());
    }
    EXPECT_EQ(object->RefCount(), 1u);
}

TEST(VariantConversionsTest, TextForm)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        std::string Text;
    };
    // Doubles are written with at most 15 significant digits, so 0.1 stays "0.1", while a widened
    // single shows the digits it really has. Very large and very small numbers switch to an
    // exponent without plus sign or padding: "1E20", "1E-5". Minus zero loses its sign, but a tiny
    // negative number keeps it. Null gives an empty text here, though ToByteString raises for it.
    const std::vector<Case> cases{
        {"empty", RawVariant::Empty(), ""},
        {"null", RawVariant::Null(), ""},
        {"I1", RawVariant::I1(-5), "-5"},
        {"I4", RawVariant::I4(-2147483647 - 1), "-2147483648"},
        {"UI4", RawVariant::UI4(4294967295u), "4294967295"},
        {"I8", RawVariant::I8(-9000000000LL), "-9000000000"},
        {"UI8", RawVariant::UI8(18446744073709551615ULL), "18446744073709551615"},
        {"R8 12.5", RawVariant::R8(12.5), "12.5"},
        {"R8 20", RawVariant::R8(20.0), "20"},
        {"R8 0.1", RawVariant::R8(0.1), "0.1"},
        {"R8 1/3", RawVariant::R8(1.0 / 3.0), "0.333333333333333"},
        {"R8 large", RawVariant::R8(1e20), "1E20"},
        {"R8 small", RawVariant::R8(0.00001), "1E-5"},
        {"R8 minus zero", RawVariant::R8(-0.0), "0"},
        {"R4 minus zero", RawVariant::R4(-0.0f), "0"},
        {"R8 tiny negative keeps its sign", RawVariant::R8(-1e-300), "-1E-300"},
        {"single 0.1 shown with 15 digits", OleVariant::FromSingle(0.1f), "0.100000001490116"},
        {"currency", RawVariant::Currency(123456), "12.3456"},
        {"currency whole", RawVariant::Currency(-50000), "-5"},
        {"true", RawVariant::BoolStored(-1), "True"},
        {"true as 1", RawVariant::BoolStored(1), "True"},
        {"false", RawVariant::BoolStored(0), "False"},
        {"text", RawVariant::Text("Sheet1"), "Sheet1"},
        {"empty text", OleVariant::FromString(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToStr(c.Value), c.Text) << c.Name;
    EXPECT_EQ(ToByteString(RawVariant::Text("=A1+10")), "=A1+10");
}

TEST(VariantConversionsTest, TextsTravelThroughTheAnsiCodePage)
{
    // "café €" in the two ANSI code pages a program usually runs with.
    const char* bytes = GetACP() == CP_UTF8 ? "caf\xC3\xA9 \xE2\x82\xAC" : GetACP() == 1252 ? "caf\xE9 \x80" : nullptr;
    // The expected bytes are known for UTF-8 and 1252 only. Under another code page the euro sign
    // or the accented letter may have different bytes or none, so the test is skipped.
    if (bytes == nullptr)
        GTEST_SKIP() << "the process code page is " << GetACP();
    const OleVariant sent = OleVariant::FromString(bytes);
    EXPECT_EQ(BstrText(sent.Raw()), OLESTR("caf\u00E9 \u20AC"));
    // The way back must give the same bytes: under 1252 the euro sign is the single byte 80, under
    // UTF-8 the three bytes E2 82 AC, and both stand for U+20AC.
    EXPECT_EQ(VarToStr(sent), bytes);
}

TEST(VariantConversionsTest, DatesShowTheirDayInTheShortDateFormat)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day, which must not round the day
    // up: 45000.75 is 18:00 on 15 March 2023, not the 16th.
    EXPECT_EQ(VarToStr(RawVariant::Date(45000.75)), RegionalShortDate(2023, 3, 15));
    EXPECT_EQ(VarToStr(RawVariant::Date(2.0)), RegionalShortDate(1900, 1, 1));
    // Before day 0 the fraction still counts forward from midnight, so -1.5 is noon of day -1, 29
    // December 1899. Rounding down to -2 would show the 28th.
    EXPECT_EQ(VarToStr(RawVariant::Date(-1.5)), RegionalShortDate(1899, 12, 29));
    EXPECT_EQ(VarToStr(RawVariant::Date(2958465.0)), RegionalShortDate(9999, 12, 31));
    EXPECT_EQ(VarToStr(RawVariant::Date(2958465.75)), RegionalShortDate(9999, 12, 31)) << "the last day's evening";
    EXPECT_EQ(VarToStr(RawVariant::Date(-657434.0)), RegionalShortDate(100, 1, 1)) << "the first day";
    // The first whole days outside the range that an OLE date covers, 1 January 100 to 31 December
    // 9999. The evening of the last day, 2958465.75, is still inside it, so the limit applies to
    // the day and not to the number with its fraction.
    EXPECT_THROW(VarToStr(RawVariant::Date(2958466.0)), EVariantError);
    EXPECT_THROW(VarToStr(RawVariant::Date(-657435.0)), EVariantError);
    EXPECT_THROW(VarToStr(RawVariant::Date(1e12)), EVariantError);
}

// The system's own short date for the same day: GetDateFormat on Windows, strftime's %x in the
// environment's locale on POSIX systems.
std::string SystemShortDate(int aYear, unsigned aMonth, unsigned aDay)
{
#ifdef _WIN32
    // The weekday field stays zero, because GetDateFormat works out the right weekday from the
    // date itself.
    SYSTEMTIME day{};
    day.wYear = static_cast<WORD>(aYear);
    day.wMonth = static_cast<WORD>(aMonth);
    day.wDay = static_cast<WORD>(aDay);
    char text[128] = {};
    return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, sizeof text) > 0 ? text : "";
#else
    // tm counts years from 1900 and months from 0: January 2000 is year 100, month 0.
    std::tm civil{};
    civil.tm_year = aYear - 1900;
    civil.tm_mon = static_cast<int>(aMonth) - 1;
    civil.tm_mday = static_cast<int>(aDay);
    std::mktime(&civil); // the weekday, for formats that name it
    // Set again because mktime may normalise the fields it is given, working in local time. The
    // weekday it filled in stays.
    civil.tm_year = aYear - 1900;
    civil.tm_mon = static_cast<int>(aMonth) - 1;
    civil.tm_mday = static_cast<int>(aDay);
    // The empty name selects the locale of the environment without changing the locale of the
    // process. newlocale returns null when that locale is not installed, and strftime then writes
    // in the current one.
    const locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    char text[128] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k" // %x is the locale's own short date, whatever its year
    const std::size_t length = user != static_cast<locale_t>(nullptr)
                                   ? strftime_l(text, sizeof text, "%x", &civil, user)
                                   : std::strftime(text, sizeof text, "%x", &civil);
#pragma GCC diagnostic pop
    if (user != static_cast<locale_t>(nullptr))
        freelocale(user);
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // string is built from the length and not up to a terminator.
    return std::string(text, length);
#endif
}

TEST(VariantConversionsTest, DatesShowAsTheSystemShowsTheUsersShortDate)
{
#ifndef _WIN32
    // strftime pads %e with a space, which a Windows format cannot say.
    const locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // Copied into a string before freelocale, because the text nl_langinfo_l returns may go away
    // with the locale.
    const std::string posixFormat = user != static_cast<locale_t>(nullptr) ? nl_langinfo_l(D_FMT, user) : "%m/%d/%y";
    if (user != static_cast<locale_t>(nullptr))
        freelocale(user);
    // For the 2nd of a month %e writes a space and "2", while the picture "d" writes only "2", so
    // the two texts could not agree.
    if (posixFormat.find("%e") != std::string::npos)
        GTEST_SKIP() << "the locale's short date " << posixFormat << " pads the day with a space";
#endif
    // 36526 alone could not reveal a day and month that were swapped; 401, which is 4 February
    // 1901, can. 43832.5 adds a time of day. The earliest date is 1 January 1601 because
    // GetDateFormat accepts no earlier year.
    const struct {
        double serial;
        int year;
        unsigned month;
        unsigned day;
    } days[] = {{36526.0, 2000, 1, 1},     {43832.5, 2020, 1, 2},   {45000.0, 2023, 3, 15},
                {2958465.0, 9999, 12, 31}, {-109205.0, 1601, 1, 1}, {401.0, 1901, 2, 4}};
    for (const auto& d : days)
        EXPECT_EQ(VarToStr(RawVariant::Date(d.serial)), SystemShortDate(d.year, d.month, d.day))
            << d.year << "-" << d.month << "-" << d.day << " in " << RegionalShortDateFormat();
}

TEST(VariantConversionsTest, KindsWithoutTextFailButLogTextNamesThem)
{
    auto object = RecordingDispatch::Create();
    const OleVariant dispatch = RawVariant::Dispatch(object.Get());
    try {
        VarToStr(dispatch);
        ADD_FAILURE() << "no exception";
    } catch (const EVariantError& anError) {
        EXPECT_EQ(anError.Message(), "Invalid variant type cast");
    }
    EXPECT_EQ(VarToLogStr(dispatch), "Dispatch");
    EXPECT_EQ(VarToLogStr(RawVariant::Unknown(object.Get())), "Unknown");
    EXPECT_EQ(VarToLogStr(RawVariant::Error(DISP_E_PARAMNOTFOUND)), "Error");
    // The array pointer is null, so the name has to come from the type tag alone, without touching
    // the array.
    EXPECT_EQ(VarToLogStr(RawVariant::Built(VT_ARRAY | VT_VARIANT, [](VARIANT& v) { v.parray = nullptr; })),
              "Array of Variant");
    // A real array, owned and copied with its value, is named the same way and still has no text.
    const OleVariant grid = RawVariant::Built(VT_ARRAY | VT_VARIANT, [](VARIANT& v) {
        // Each bound gives the element count first and the lower index second: 2 rows by 3
        // columns, both counted from 1.
        SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
        v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    });
    ASSERT_NE(grid.Raw().parray, nullptr);
    const OleVariant copied = grid;
    // The copy must have an array of its own. Both variants destroy what they hold, so a shared
    // pointer would be freed twice.
    EXPECT_NE(copied.Raw().parray, grid.Raw().parray);
    EXPECT_EQ(VarToLogStr(copied), "Array of Variant");
    EXPECT_EQ(VarToLogStr(RawVariant::Built(VT_ARRAY | VT_R8,
                                            [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_R8, 0, 4); })),
              "Array of Double");
    EXPECT_THROW(VarToStr(grid), EVariantError);
    // VarToStr raises for this date because it is out of range. The log form falls back to the
    // name of the kind, so writing a log line does not fail over a bad value.
    EXPECT_EQ(VarToLogStr(RawVariant::Date(1e12)), "Date");
    EXPECT_EQ(VarToLogStr(RawVariant::I4(12)), "12");
}

} // namespace
