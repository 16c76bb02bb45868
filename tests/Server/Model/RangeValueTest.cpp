// Cell values through Range.Value, Formula and Text: the kinds a cell keeps, typing rules,
// error values and recalculation.

#include "tests/Server/ServerFixture.h"

#include <cmath>

namespace wbs::test {
namespace {

using RangeValueTest = ServerTest;

// The low half of each code is the number the application gives the error: 0x07D7 is 2007 for
// #DIV/0!, 0x07FA is 2042 for #N/A. They travel as a VARIANT of type VT_ERROR, so a read succeeds
// even when the cell holds an error.
constexpr SCODE kNull = static_cast<SCODE>(0x800A07D0u), kDiv0 = static_cast<SCODE>(0x800A07D7u),
                kValue = static_cast<SCODE>(0x800A07DFu), kRef = static_cast<SCODE>(0x800A07E7u),
                kName = static_cast<SCODE>(0x800A07EDu), kNum = static_cast<SCODE>(0x800A07F4u),
                kNA = static_cast<SCODE>(0x800A07FAu);

// What a read gave, in one comparable form: the VARIANT type and the value as text.
std::string Shown(const Answer& anAnswer)
{
    // The type is part of the text, so a number 10 and a text 10 can't be taken for each other.
    const VARIANT& value = *anAnswer.value.Get();
    switch (value.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_R8: {
        char text[40];
        // Seventeen significant digits tell any two doubles apart, so comparing these texts
        // compares the values exactly. This is why 1.2345 shows as 1.2344999999999999.
        std::snprintf(text, sizeof text, "R8 %.17g", value.dblVal);
        return text;
    }
    case VT_BSTR: return "BSTR " + Narrow(value.bstrVal);
    // The Automation True is -1, so TRUE shows as BOOL -1 and FALSE as BOOL 0.
    case VT_BOOL: return "BOOL " + std::to_string(value.boolVal);
    case VT_ERROR: {
        char text[40];
        std::snprintf(text, sizeof text, "ERROR %08X", static_cast<unsigned>(value.scode));
        return text;
    }
    // Types the tests don't expect show their number. A currency read back as VT_CY would give vt
    // 6 and fail against the expected R8.
    default: return "vt " + std::to_string(value.vt);
    }
}

std::string ErrorShown(SCODE aCode)
{
    char text[40];
    // The format must stay the same as the one for VT_ERROR in Shown, since the two texts are
    // compared with each other.
    std::snprintf(text, sizeof text, "ERROR %08X", static_cast<unsigned>(aCode));
    return text;
}

TEST_F(RangeValueTest, EachKindOfValueReadsBackAsTheApplicationKeepsIt)
{
    Arg currency = Arg::Of(VT_CY);
    // VT_CY holds a whole number of ten thousandths, so 12345 is 1.2345. The cell keeps it as a
    // double.
    currency.Get().cyVal.int64 = 12345; // 1.2345
    Arg small = Arg::Of(VT_I2);
    small.Get().iVal = -7;
    const struct {
        const char* what;
        Arg written;
        std::string expected;
    } cases[] = {
        {"integer", Arg::I4(10), "R8 10"},     {"short", small, "R8 -7"},
        {"double", Arg::R8(2.5), "R8 2.5"},    {"currency", currency, "R8 1.2344999999999999"},
        {"true", Arg::Bool(true), "BOOL -1"},  {"false", Arg::Bool(false), "BOOL 0"},
        {"text", Arg::Str("abc"), "BSTR abc"}, {"empty", Arg::Empty(), "empty"},
        {"null", Arg::Null(), "empty"},        {"error value", Arg::Error(kNA), ErrorShown(kNA)},
    };
    // Cell takes the row first, so this is C2. The same cell serves every case, so each write must
    // fully replace the value and kind left by the one before.
    const ComPtr<IDispatch> cell = Cell(2, 3);
    for (const auto& entry : cases) {
        // The write is asserted, because a read after a failed write would only show the previous
        // case's value.
        ASSERT_EQ(Put(cell.Get(), id::Value, entry.written).hr, S_OK) << entry.what;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), entry.expected) << entry.what;
    }
}

TEST_F(RangeValueTest, WritingATextBehavesAsTypingIt)
{
    // Blanks around a number are ignored, a percent sign divides by 100, and a comma counts only
    // where it separates thousands: 1,234 is a number, 1,23 stays text. Error names and Booleans
    // are recognised in any case. A leading apostrophe forces text and is not part of the value,
    // and a leading equals sign makes a formula.
    const struct {
        const char* typed;
        std::string expected;
    } cases[] = {
        {"10", "R8 10"},
        {" -1.5e3 ", "R8 -1500"},
        {"1,234", "R8 1234"},
        {"50%", "R8 0.5"},
        {"1,23", "BSTR 1,23"},
        {"12abc", "BSTR 12abc"},
        {"inf", "BSTR inf"},
        {"TRUE", "BOOL -1"},
        {"false", "BOOL 0"},
        {"#N/A", ErrorShown(kNA)},
        {"#div/0!", ErrorShown(kDiv0)},
        {"'10", "BSTR 10"},
        {"", "empty"},
        {"=1+1", "R8 2"},
        {"= 3*4", "R8 12"},
    };
    const ComPtr<IDispatch> cell = Cell(1, 1);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Value, Arg::Str(entry.typed)).hr, S_OK) << entry.typed;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), entry.expected) << '"' << entry.typed << '"';
    }
}

TEST_F(RangeValueTest, FormulasThatFailGiveTheApplicationsErrorValues)
{
    // Typed error names become real error values, so formulas referring to C1 and C2 have errors
    // to pass on.
    ASSERT_EQ(Put(Cell(1, 3).Get(), id::Value, Arg::Str("#N/A")).hr, S_OK);  // C1
    ASSERT_EQ(Put(Cell(2, 3).Get(), id::Value, Arg::Str("#NUM!")).hr, S_OK); // C2
    // The blank between two ranges is the intersection operator, and C5:C6 and D5:D6 share no
    // cell, hence #NULL!. An error in an operand comes through arithmetic unchanged: C2+1 stays
    // #NUM!.
    const struct {
        const char* formula;
        SCODE expected;
        const char* text;
    } cases[] = {
        {"=1/0", kDiv0, "#DIV/0!"},      {"=NOSUCHNAME", kName, "#NAME?"},
        {"=\"a\"+1", kValue, "#VALUE!"}, {"=C1", kNA, "#N/A"},
        {"=C2+1", kNum, "#NUM!"},        {"=C5:C6 D5:D6", kNull, "#NULL!"},
        {"=#REF!+1", kRef, "#REF!"},     {"=NORMDIST(1,0,1,TRUE)", kName, "#NAME?"}, // known, not computed here
    };
    const ComPtr<IDispatch> cell = Cell(1, 1);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Formula, Arg::Str(entry.formula)).hr, S_OK) << entry.formula;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), ErrorShown(entry.expected)) << entry.formula;
        // One failed formula is seen three ways: the value is an error code, the text is the
        // error's name, and the formula is still the one entered.
        EXPECT_EQ(Shown(Get(cell.Get(), id::Text)), std::string("BSTR ") + entry.text) << entry.formula;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Formula)), std::string("BSTR ") + entry.formula) << entry.formula;
    }
}

// A formula that does not parse, or exceeds the limits, is refused as the application refuses
// it, and the cell keeps what it held; a bare $ once read past the text and crashed the client.
TEST_F(RangeValueTest, FormulasThatDoNotParseAreRefusedAndTheCellKeepsItsContent)
{
    // The three built cases exceed a limit each while being otherwise well formed: 65 nested
    // parentheses, 256 arguments (the first 1 and 255 more), and 8193 characters counting the
    // equals sign.
    std::string deep = "=";
    for (int level = 0; level < 65; ++level)
        deep += "(";
    deep += "1";
    for (int level = 0; level < 65; ++level)
        deep += ")";
    std::string manyArguments = "=SUM(1";
    for (int argument = 1; argument < 256; ++argument)
        manyArguments += ",1";
    manyArguments += ")";
    const std::string tooLong = "=" + std::string(8192, '1');
    const std::string cases[] = {"=SUM(", "=1+",  "=)",        "=(",  "=1 2", "=\"abc",      "=SUM(1,", "=",
                                 "=$",    "=1+$", "=SUM($,1)", "=$A", deep,   manyArguments, tooLong};
    const ComPtr<IDispatch> cell = Cell(1, 1);
    // A known formula with the result 5 goes in first. Every refused write is checked against
    // both, so a write that changed the cell before failing would show.
    ASSERT_EQ(Put(cell.Get(), id::Formula, Arg::Str("=2+3")).hr, S_OK);
    for (const std::string& formula : cases) {
        const Answer refused = Put(cell.Get(), id::Formula, Arg::Str(formula));
        EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << formula;
        // The code 0x800A03EC carries the application's general error number, 1004 (0x03EC), which
        // scripts see as the error's number.
        EXPECT_EQ(refused.scode, static_cast<SCODE>(0x800A03ECu)) << formula;
        // A text starting with an equals sign is a formula when written to Value as well, so it
        // must be refused there and not kept as text.
        EXPECT_EQ(Put(cell.Get(), id::Value, Arg::Str(formula)).hr, DISP_E_EXCEPTION) << formula; // typed in as a value
        EXPECT_EQ(Shown(Get(cell.Get(), id::Formula)), "BSTR =2+3") << formula;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), "R8 5") << formula;
    }
}

// What the formula engine it replaced got wrong, measured through the server.
TEST_F(RangeValueTest, FormulasComputeAsTheApplicationComputesThem)
{
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(3)).hr, S_OK); // A1
    // One B1 and 255 more make 256 terms. B1 is empty and counts as 0, so the sum is 0.
    std::string longSum = "=B1";
    for (int term = 1; term < 256; ++term)
        longSum += "+B1";
    // A1 holds 3, so A1^2*2 is 9 * 2 = 18. In SUMIF and INDEX the second cell, A2, is empty and
    // adds nothing. ROUND(2.675,2) must give 2.68 although the nearest double lies slightly below
    // 2.675, where plain binary rounding would give 2.67.
    const struct {
        std::string formula;
        std::string expected;
    } cases[] = {
        {"=2^3*2", "R8 16"}, // ^ binds tighter than *
        {"=A1^2*2", "R8 18"},
        {"=\"a\"=\"A\"", "BOOL -1"},  // text comparison ignores case
        {"=\"a\"\"b\"", "BSTR a\"b"}, // a quote inside a text
        {"=TEXT(ROUND(2.675,2),\"0.000\")", "BSTR 2.680"},
        {"=VLOOKUP(3,A1:A1,1,FALSE)", "R8 3"},
        {"=DATE(2024,2,29)", "R8 45351"},
        {"=SUMIF(A1:A2,\">2\")", "R8 3"},
        {"=INDEX(A1:A2,1)", "R8 3"},
        {"=UPPER(\"abc\")", "BSTR ABC"},
        {"=AND(A1>2,TRUE)", "BOOL -1"},
        {"=IFERROR(1/0,7)", "R8 7"},
        {longSum, "R8 0"}, // 256 terms are far from the nesting limit
        {"=IF(A1>1,\"big\",\"small\")", "BSTR big"},
    };
    // C3 lies outside A1:A2 and is not B1, so no case refers to its own cell.
    const ComPtr<IDispatch> cell = Cell(3, 3);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Formula, Arg::Str(entry.formula)).hr, S_OK) << entry.formula;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), entry.expected) << entry.formula;
    }
    // LEN counts UTF-16 units, as the application does, not the bytes of UTF-8.
    ASSERT_EQ(Put(cell.Get(), id::Formula, Arg::Utf16(OLESTR("=LEN(\"\u65E5\u672C\")&LEN(\"\U0001F600\")"))).hr, S_OK);
    // The two ideographs take one unit each and the emoji a surrogate pair, so both lengths are 2.
    // The & operator joins them as texts, giving 22 and not 4.
    EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), "BSTR 22");
}

TEST_F(RangeValueTest, WellFormedFormulasAreCalculated)
{
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(4)).hr, S_OK); // A1
    ASSERT_EQ(Put(Cell(9, 2).Get(), id::Value, Arg::Bool(true)).hr, S_OK);
    ASSERT_EQ(Put(Cell(10, 2).Get(), id::Formula, Arg::Str("=1>2")).hr, S_OK);
    // A1 holds 4. In arithmetic TRUE counts as 1, not as the -1 it has in a VARIANT, so TRUE+1 is
    // 2 and -(A1>3) is -1. A plain comparison, or a reference to a cell holding one, keeps the
    // Boolean type. The unary minus applies before the addition: -A1+1 is -4 + 1 = -3.
    const struct {
        const char* formula;
        std::string expected;
    } cases[] = {
        {"=(1+2)*3", "R8 9"},
        {"=2^3-1", "R8 7"},
        {"=-A1+1", "R8 -3"},
        {"=$A$1*Sheet1!A1", "R8 16"},
        {"=SUM(A1:A1, 2, 3)", "R8 9"},
        {"=IF(A1>3,\"big\",0)", "BSTR big"},
        {"=A1&\"x\"", "BSTR 4x"},
        {"=1.5E+1", "R8 15"},
        {"=2E-3*1000", "R8 2"},
        {"= 1 + 2 ", "R8 3"},
        {"=A1>3", "BOOL -1"},
        {"=A1<>4", "BOOL 0"},
        {"=(A1=4)", "BOOL -1"},
        {"=TRUE", "BOOL -1"},
        {"=TRUE+1", "R8 2"},
        {"=-(A1>3)", "R8 -1"},
        {"=(A1>3)*5", "R8 5"},
        {"=B9", "BOOL -1"}, // B9 holds TRUE
        {"=B10", "BOOL 0"}, // B10 holds =1>2
    };
    const ComPtr<IDispatch> cell = Cell(3, 3);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Formula, Arg::Str(entry.formula)).hr, S_OK) << entry.formula;
        EXPECT_EQ(Shown(Get(cell.Get(), id::Value)), entry.expected) << entry.formula;
    }
}

// With iterative calculation off, the application shows 0 in the cells of a cycle.
TEST_F(RangeValueTest, ACircularChainGivesZeroAndRecoversWhenBroken)
{
    const ComPtr<IDispatch> a1 = Cell(1, 1);
    const ComPtr<IDispatch> b1 = Cell(1, 2);
    ASSERT_EQ(Put(a1.Get(), id::Formula, Arg::Str("=B1+1")).hr, S_OK);
    // The first formula alone is valid, as B1 is still empty. This one closes the loop, and from
    // then on both cells must read 0, including A1, which was not written again.
    ASSERT_EQ(Put(b1.Get(), id::Formula, Arg::Str("=A1+1")).hr, S_OK);
    EXPECT_EQ(Shown(Get(a1.Get(), id::Value)), "R8 0");
    EXPECT_EQ(Shown(Get(b1.Get(), id::Value)), "R8 0");
    ASSERT_EQ(Put(b1.Get(), id::Value, Arg::I4(5)).hr, S_OK);
    // A constant in B1 breaks the loop, and A1 computes 5 + 1 with its own formula never
    // re-entered.
    EXPECT_EQ(Shown(Get(a1.Get(), id::Value)), "R8 6");
    const ComPtr<IDispatch> c1 = Cell(1, 3);
    ASSERT_EQ(Put(c1.Get(), id::Formula, Arg::Str("=C1")).hr, S_OK); // refers to itself
    EXPECT_EQ(Shown(Get(c1.Get(), id::Value)), "R8 0");
}

TEST_F(RangeValueTest, DependentsAreRecalculatedBeforeAnyReadSeesThem)
{
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(10)).hr, S_OK);
    const ComPtr<IDispatch> a2 = Cell(2, 1);
    ASSERT_EQ(Put(a2.Get(), id::Formula, Arg::Str("=A1+10")).hr, S_OK);
    const ComPtr<IDispatch> a3 = Cell(3, 1);
    // These formulas go in through Value, and they must join the chain just like the one written
    // through Formula.
    ASSERT_EQ(Put(a3.Get(), id::Value, Arg::Str("=A2+10")).hr, S_OK);
    const ComPtr<IDispatch> a4 = Cell(4, 1);
    ASSERT_EQ(Put(a4.Get(), id::Value, Arg::Str("=SUM(A1:A3)&\" total\"")).hr, S_OK);
    EXPECT_EQ(Shown(Get(a2.Get(), id::Value)), "R8 20");
    EXPECT_EQ(Shown(Get(a3.Get(), id::Value)), "R8 30");
    EXPECT_EQ(Shown(Get(a4.Get(), id::Value)), "BSTR 60 total");

    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(1)).hr, S_OK);
    // Only A1 changed. A2 becomes 11, A3 becomes 21, and 1 + 11 + 21 = 33. A4 is read first, so
    // its whole chain must be up to date without the cells between being read.
    EXPECT_EQ(Shown(Get(a4.Get(), id::Text)), "BSTR 33 total");
    ASSERT_EQ(Put(a2.Get(), id::Value, Arg::Str("x")).hr, S_OK); // a formula replaced by a constant
    // A3 still adds 10 to A2, which is now a text that is no number.
    EXPECT_EQ(Shown(Get(a3.Get(), id::Value)), ErrorShown(kValue));
    ASSERT_EQ(Put(a2.Get(), id::Value, Arg::Empty()).hr, S_OK);
    // An empty cell counts as 0 in arithmetic, so A3 recovers to 10 with no trace of the error.
    EXPECT_EQ(Shown(Get(a3.Get(), id::Value)), "R8 10");
}

TEST_F(RangeValueTest, FormulaReadsTheFormulaOrTheConstantAsText)
{
    // A formula comes back in its normal form and not as typed: names and references in capitals,
    // blanks dropped, so =a1 + 1 reads =A1+1. Constants read as text, and negative zero loses its
    // sign.
    const struct {
        Arg written;
        const char* expected;
    } cases[] = {
        {Arg::Empty(), ""},
        {Arg::I4(10), "10"},
        {Arg::R8(0.1), "0.1"},
        {Arg::Str("abc"), "abc"},
        {Arg::Bool(true), "TRUE"},
        {Arg::Str("=a1 + 1"), "=A1+1"},
        {Arg::Str("=sum(a1:b2)*10%"), "=SUM(A1:B2)*10%"},
        {Arg::R8(-0.0), "0"},
        {Arg::Error(kDiv0), "#DIV/0!"},
    };
    const ComPtr<IDispatch> cell = Cell(5, 5);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Value, entry.written).hr, S_OK);
        EXPECT_EQ(Shown(Get(cell.Get(), id::Formula)), std::string("BSTR ") + entry.expected);
    }
}

TEST_F(RangeValueTest, TextShowsValuesInTheGeneralFormat)
{
    // The General format limits what is shown, not what is stored. A third is cut to nine
    // decimals, 0.1 + 0.2 hides its last binary digits, and a whole number of 11 digits is shown
    // in full while one of 12 turns to scientific form.
    const struct {
        Arg written;
        const char* expected;
    } cases[] = {
        {Arg::I4(10), "10"},
        {Arg::R8(-1234.5), "-1234.5"},
        {Arg::R8(1.0 / 3.0), "0.333333333"},
        {Arg::R8(2.0 / 3.0), "0.666666667"},
        {Arg::R8(123456789012.0), "1.23457E+11"},
        {Arg::R8(12345678901.0), "12345678901"},
        {Arg::R8(0.000001), "1E-06"},
        {Arg::R8(0.1 + 0.2), "0.3"},
        {Arg::R8(-0.0), "0"},
        {Arg::Bool(false), "FALSE"},
        {Arg::Str("abc"), "abc"},
        {Arg::Empty(), ""},
    };
    const ComPtr<IDispatch> cell = Cell(1, 1);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(cell.Get(), id::Value, entry.written).hr, S_OK);
        EXPECT_EQ(Shown(Get(cell.Get(), id::Text)), std::string("BSTR ") + entry.expected);
    }
}

TEST_F(RangeValueTest, AValueWrittenToARowFillsEveryCellOfIt)
{
    const ComPtr<IDispatch> row = GetObject(sheet.Get(), id::Rows, {Arg::I4(2)});
    ASSERT_EQ(Put(row.Get(), id::Value, Arg::Str("x")).hr, S_OK);
    // Column 256 is the last of the sheet, so this cell shows that the write reached the end of
    // the row. The next check shows that it did not run on into row 3.
    EXPECT_EQ(Shown(Get(Cell(2, 256).Get(), id::Value)), "BSTR x");
    EXPECT_EQ(Shown(Get(Cell(3, 1).Get(), id::Value)), "empty");
    // All 256 texts are equal, so the row can answer with one text. Changing G2 below ends that.
    EXPECT_EQ(Shown(Get(row.Get(), id::Text)), "BSTR x");
    ASSERT_EQ(Put(Cell(2, 7).Get(), id::Value, Arg::I4(1)).hr, S_OK);
    EXPECT_EQ(Shown(Get(row.Get(), id::Text)), "null") << "the texts differ";
    // The value of several cells is an array of them, one row of 256 here.
    const Answer values = Get(row.Get(), id::Value);
    ASSERT_EQ(values.hr, S_OK);
    ASSERT_EQ(values.value->vt, VT_ARRAY | VT_VARIANT);
    LONG upper = 0;
    // SafeArrayGetUBound counts dimensions from 1, and the second one holds the columns.
    EXPECT_EQ(SafeArrayGetUBound(values.value->parray, 2, &upper), S_OK);
    EXPECT_EQ(upper, 256);
    // Writing every cell of the sheet is refused before anything changes.
    const ComPtr<IDispatch> all = GetObject(sheet.Get(), id::Rows);
    EXPECT_EQ(Put(all.Get(), id::Value, Arg::I4(1)).hr, DISP_E_EXCEPTION);
    // A1 was never written in this test, so it would show 1 if the refused write had begun.
    EXPECT_EQ(Shown(Get(Cell(1, 1).Get(), id::Value)), "empty");
}

} // namespace
} // namespace wbs::test
