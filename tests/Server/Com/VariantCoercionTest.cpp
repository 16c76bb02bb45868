// The server's argument conversions, one row per case: the number, integer, Boolean or text a
// value gives where one is expected, or its refusal. On Windows each row is also asked of the
// system's VariantChangeTypeEx for the invariant locale, which the conversions follow; the few
// rows where Wine's answer departs from that rule say how, and are not asked under Wine.

#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "tests/Support/OleString.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/RunningUnderWine.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::RawVariant;

// The order matters: SystemAnswer uses the enumerator's number as an index into its array of
// VARTYPEs, so a new target needs its entry there at the same place.
enum class Target { Number, Integer, Boolean, Text };

// One row of the table that both tests walk. The value is stored as a raw VARIANT, so the server
// and the system are asked about the same input.
struct TCoercion {
    const char* Name;
    RawVariant Value;
    Target To;
    // Held as text so that one field serves four result types.
    std::optional<std::string> Expected; // the result as Shown gives it; nothing for a refusal
    // Null means that the row is asked under Wine too; the text itself is only for the reader and
    // is never compared.
    const char* WineDiffers = nullptr;   // how Wine 8 answers instead
};

// For rows whose text has characters outside ASCII, such as the no-break space or the euro sign,
// written as wide literals.
RawVariant Wide(const OLECHAR* aText)
{
    return RawVariant::Built(VT_BSTR, [&](VARIANT& v) { v.bstrVal = SysAllocString(aText); });
}

// to_chars gives the shortest text that reads back as the same double, so comparing texts here is
// as strict as comparing values: 12.0 shows as 12, and minus zero keeps its sign as -0. The
// longest such text of a double has 24 characters, so 32 are enough. No terminator is written,
// hence the string is built up to the end pointer.
std::string Shown(double aNumber)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, aNumber);
    return std::string(buffer, result.ptr);
}
std::string Shown(LONG anInteger) { return std::to_string(anInteger); }
std::string Shown(bool aFlag) { return aFlag ? "true" : "false"; }
// The quotes tell the text "-1" from the number -1, and an empty text from a refusal, when a row
// fails.
std::string Shown(const std::string& aText) { return "\"" + aText + "\""; }

// The optional's own type picks the overload of Shown, so a conversion that returned another type
// would show differently. An empty optional stays empty, which is how a refusal matches a row.
template <class Value>
std::optional<std::string> ShownIfAny(const std::optional<Value>& aValue)
{
    return aValue ? std::optional<std::string>(Shown(*aValue)) : std::nullopt;
}

// What the server's conversions make of the row's value.
std::optional<std::string> ServerAnswer(const TCoercion& aCase)
{
    // The row's target alone picks the conversion; the kind of the value plays no part here, as
    // each conversion must deal with whatever kind it is given.
    const VARIANT& value = aCase.Value.Raw();
    switch (aCase.To) {
    case Target::Number: return ShownIfAny(com::AsDouble(value));
    case Target::Integer: return ShownIfAny(com::AsLong(value));
    case Target::Boolean: return ShownIfAny(com::AsBool(value));
    case Target::Text: return ShownIfAny(com::AsText(value));
    }
    return std::nullopt;
}

#ifdef _WIN32
// What the system's VariantChangeTypeEx makes of it for the invariant locale.
std::optional<std::string> SystemAnswer(const TCoercion& aCase)
{
    // In the order of Target, whose number picks the entry below.
    const VARTYPE kinds[] = {VT_R8, VT_I4, VT_BOOL, VT_BSTR};
    quillmark::ole::UniqueVariant converted;
    // The result goes into a variant of its own, so the table's row keeps its value. A failure of
    // whatever kind counts as a refusal; which HRESULT came back is not compared.
    if (FAILED(VariantChangeTypeEx(converted.Get(), const_cast<VARIANT*>(&aCase.Value.Raw()), LOCALE_INVARIANT, 0,
                                   kinds[static_cast<int>(aCase.To)])))
        return std::nullopt;
    switch (aCase.To) {
    case Target::Number: return Shown(converted->dblVal);
    case Target::Integer: return Shown(static_cast<LONG>(converted->lVal));
    // Any bits but zero count as true here, so the comparison is about truth and not about the
    // stored number.
    case Target::Boolean: return Shown(converted->boolVal != VARIANT_FALSE);
    case Target::Text: return Shown(com::Utf8FromBstr(converted->bstrVal));
    }
    return std::nullopt;
}
#endif

// The table is built on the first call and shared afterwards, so both tests see the same rows and
// the returned reference stays valid between them.
const std::vector<TCoercion>& Cases()
{
    using R = RawVariant;
    // As a number, a text in parentheses is negative, so (1,000.5) gives -1000.5. Commas between
    // digits are dropped wherever they stand, so 12,34,5 gives 12345, but one before the first
    // digit is refused. Hexadecimal is read as 32 signed bits: &H80000000 gives -2147483648, and a
    // ninth digit, as in &H100000000, is refused.
    constexpr auto N = Target::Number;
    // As an integer, the value is rounded before the range is checked. 2147483647.5 lies halfway
    // between two integers, the even one is 2147483648, and that no longer fits 32 bits, so the
    // row is refused although its whole part would fit.
    constexpr auto I = Target::Integer;
    // As a Boolean, the words must match without spaces around them, so " true " is refused, while
    // " 12 " is read as a number, which allows spaces, and is true for not being zero.
    constexpr auto B = Target::Boolean;
    // As text, a double is cut to 15 significant digits: 123456.7890123456 has 16 and becomes
    // 123456.789012346. The exponent has at least two digits, as in 1E-05, and minus zero loses
    // the sign that it keeps as a number.
    constexpr auto T = Target::Text;
    // Equal to the empty optional that the conversions return, so a refused row is compared like
    // the others.
    const std::nullopt_t refused = std::nullopt;
    // Some rows rest on how a VARIANT stores its value. A currency amount is an integer of
    // ten-thousandths, so 25000 is 2.5 and rounds to 2. A date counts days from 12/30/1899 with
    // the time as a fraction: 0.627835648149 of a day is 54245 seconds, or 15:04:05. Before day 0
    // the fraction still counts forward from midnight, so -1.5 is noon of 12/29/1899 and not noon
    // of the day before. A Boolean stored as 1 stays 1 as a number, where VARIANT_TRUE gives -1.
    static const std::vector<TCoercion> cases{
        // Texts as numbers: white space, signs, parentheses, the currency sign, groups, exponents.
        {"plain", R::Text("12"), N, "12"},
        {"white space around", R::Text(" 12 "), N, "12"},
        {"tab and no-break space", Wide(OLESTR("\t\u00A05")), N, "5"},
        {"decimal", R::Text("1.5"), N, "1.5"},
        {"no digit before the point", R::Text(".5"), N, "0.5"},
        {"no digit after the point", R::Text("5."), N, "5"},
        {"grouped thousands", R::Text("1,000"), N, "1000"},
        {"grouped with decimals", R::Text("1,000.5"), N, "1000.5"},
        {"groups are not checked", R::Text("12,34,5"), N, "12345"},
        {"a group separator first", R::Text(",5"), N, refused},
        {"space inside", R::Text("1 000"), N, refused},
        {"exponent", R::Text("1e3"), N, "1000"},
        {"signed exponent", R::Text("1E+3"), N, "1000"},
        {"groups and exponent", R::Text("1,5e3"), N, "15000"},
        {"exponent without digits", R::Text("1e"), N, refused},
        {"exponent too large", R::Text("1e400"), N, refused},
        {"exponent too small", R::Text("1e-400"), N, "0"},
        {"leading plus", R::Text("+5"), N, "5"},
        {"leading minus and a space", R::Text("- 5"), N, "-5"},
        {"minus zero", R::Text("-0"), N, "-0"},
        {"trailing minus", R::Text("5-"), N, "-5"},
        {"trailing minus after a space", R::Text("5 -"), N, "-5"},
        {"two signs", R::Text("--5"), N, refused},
        {"parentheses", R::Text("(5)"), N, "-5"},
        {"parentheses and groups", R::Text("(1,000.5)"), N, "-1000.5"},
        {"parentheses with spaces", R::Text("( 5 )"), N, "-5"},
        {"minus outside parentheses", R::Text("-(5)"), N, "-5"},
        {"an unclosed parenthesis", R::Text("(5"), N, refused},
        {"invariant currency sign", Wide(OLESTR("\u00A45")), N, "5"},
        {"currency sign after", Wide(OLESTR("5\u00A4")), N, "5"},
        {"currency sign in parentheses", Wide(OLESTR("(\u00A45)")), N, "-5"},
        {"dollar sign", R::Text("$5"), N, refused},
        {"euro sign", Wide(OLESTR("\u20AC5")), N, refused},
        {"percent", R::Text("5%"), N, refused},
        {"hexadecimal", R::Text("&H10"), N, "16"},
        {"hexadecimal in lower case", R::Text("&h1f"), N, "31"},
        {"octal", R::Text("&O17"), N, "15"},
        {"hexadecimal sign bit", R::Text("&H80000000"), N, "-2147483648"},
        {"hexadecimal of 32 set bits", R::Text("&HFFFFFFFF"), N, "-1", "an overflow, though as an integer it is -1"},
        {"hexadecimal beyond 32 bits", R::Text("&H100000000"), N, refused},
        {"hexadecimal after a sign", R::Text("-&H10"), N, refused, "16: the sign is dropped"},
        {"no hexadecimal digit", R::Text("&H"), N, refused},
        {"not an octal digit", R::Text("&O8"), N, refused},
        {"C's hexadecimal", R::Text("0x10"), N, refused},
        {"empty", R::Text(""), N, refused},
        {"white space only", R::Text("  "), N, refused},
        {"a word", R::Text("abc"), N, refused},
        {"infinity", R::Text("inf"), N, refused},
        {"a date", R::Text("1/2/2020"), N, refused},
        {"the word true", R::Text("true"), N, refused},
        // Texts as integers: rounded half to even, within 32 bits; hexadecimal as its bits.
        {"text rounded down", R::Text("2.5"), I, "2"},
        {"text rounded up", R::Text("3.5"), I, "4"},
        {"text rounded to even below zero", R::Text("-2.5"), I, "-2"},
        {"largest", R::Text("2147483647"), I, "2147483647"},
        {"one beyond", R::Text("2147483648"), I, refused},
        {"one below", R::Text("-2147483649"), I, refused},
        {"hexadecimal bits", R::Text("&HFFFFFFFF"), I, "-1"},
        {"grouped integer", R::Text("1,000"), I, "1000"},
        // Texts as Booleans: the words in any case, the literal forms, else the number.
        {"true", R::Text("true"), B, "true"},
        {"mixed case", R::Text("tRuE"), B, "true"},
        {"false", R::Text("FALSE"), B, "false"},
        {"literal true", R::Text("#TRUE#"), B, "true"},
        {"literal false", R::Text("#FALSE#"), B, "false"},
        {"a word with spaces", R::Text(" true "), B, refused},
        {"yes", R::Text("yes"), B, refused},
        {"a number", R::Text("-1"), B, "true"},
        {"zero", R::Text("0"), B, "false"},
        {"a number with spaces", R::Text(" 12 "), B, "true"},
        // Booleans, as their 16 bits.
        {"VARIANT_TRUE as a number", R::Bool(true), N, "-1"},
        {"a client's 1 as a number", R::BoolStored(1), N, "1"},
        {"VARIANT_TRUE as an integer", R::Bool(true), I, "-1"},
        {"VARIANT_TRUE as text", R::Bool(true), T, "\"-1\""},
        {"false as text", R::Bool(false), T, "\"0\""},
        // Numbers as integers: half to even, the 32-bit range.
        {"2.5", R::R8(2.5), I, "2"},
        {"3.5", R::R8(3.5), I, "4"},
        {"-2.5", R::R8(-2.5), I, "-2"},
        {"just beyond the range", R::R8(2147483647.5), I, refused},
        {"a currency amount", R::Currency(25000), I, "2"},
        {"a date with a time", R::Date(43832.627835648149), I, "43833"},
        {"the largest 64-bit integer", R::I8(INT64_MAX), I, refused},
        // Numbers as text: 15 digits for a double, 7 for a single, every digit of an integer.
        {"a tenth", R::R8(0.1), T, "\"0.1\""},
        {"a third", R::R8(1.0 / 3.0), T, "\"0.333333333333333\""},
        {"large", R::R8(1e20), T, "\"1E+20\""},
        {"small", R::R8(1e-5), T, "\"1E-05\""},
        {"sixteen digits", R::R8(1e15), T, "\"1E+15\""},
        {"fifteen digits kept", R::R8(123456.7890123456), T, "\"123456.789012346\""},
        {"minus zero", R::R8(-0.0), T, "\"0\""},
        {"a single's tenth", R::R4(0.1f), T, "\"0.1\""},
        {"a currency amount as text", R::Currency(15000), T, "\"1.5\""},
        {"the smallest 64-bit integer", R::I8(INT64_MIN), T, "\"-9223372036854775808\""},
        {"the largest unsigned 64-bit integer", R::UI8(UINT64_MAX), T, "\"18446744073709551615\""},
        {"an unsigned byte", R::UI1(200), T, "\"200\""},
        {"a signed byte", R::I1(-3), T, "\"-3\""},
        // Dates as text, in the invariant locale's forms.
        {"a day", R::Date(43832.0), T, "\"01/02/2020\""},
        {"a day and a time", R::Date(43832.627835648149), T, "\"01/02/2020 15:04:05\""},
        {"midnight of day 0", R::Date(0.0), T, "\"00:00:00\""},
        {"noon of day 0", R::Date(0.5), T, "\"12:00:00\""},
        {"before day 0", R::Date(-1.5), T, "\"12/29/1899 12:00:00\""},
        {"the first day of 1900", R::Date(2.0), T, "\"01/01/1900\""},
        {"the last day", R::Date(2958465.0), T, "\"12/31/9999\""},
        {"the first day", R::Date(-657434.0), T, "\"01/01/100\""},
        {"beyond the last day", R::Date(2958466.0), T, refused},
        // The kinds without a value.
        {"empty as a number", R::Empty(), N, "0"},
        {"empty as a Boolean", R::Empty(), B, "false"},
        {"empty as text", R::Empty(), T, "\"\""},
        {"null as a number", R::Null(), N, refused},
        {"null as text", R::Null(), T, refused},
        {"an error as a number", R::Error(DISP_E_PARAMNOTFOUND), N, refused},
        {"an error as text", R::Error(DISP_E_PARAMNOTFOUND), T, refused},
    };
    return cases;
}

TEST(VariantCoercionTest, ConvertsAsTheInvariantLocaleDoes)
{
    // A row that differs does not end the loop, so one run names each row that fails.
    for (const TCoercion& c : Cases())
        EXPECT_EQ(ServerAnswer(c), c.Expected) << c.Name;
}

TEST(VariantCoercionTest, TheSystemsConversionAgreesWithEveryCase)
{
#ifndef _WIN32
    // Reported as skipped and not as passed, since nothing was compared.
    GTEST_SKIP() << "VariantChangeTypeEx is the system's on Windows only";
#else
    const bool underWine = quillmark::test::RunningUnderWine();
    int asked = 0;
    for (const TCoercion& c : Cases()) {
        // Left out under Wine alone: on Windows itself these rows are asked like the others.
        if (underWine && c.WineDiffers != nullptr)
            continue; // the row says what Wine answers
        EXPECT_EQ(SystemAnswer(c), c.Expected) << c.Name;
        ++asked;
    }
    // Keeps the test from passing on a table that was hardly asked. The two rows marked for Wine
    // leave it above 100, but marking many more would fail here.
    EXPECT_GT(asked, 100);
#endif
}

} // namespace
} // namespace wbs::test
