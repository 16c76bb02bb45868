// Formulas computed on a small fixture sheet: value semantics, operators and their precedence,
// errors, and every computed function with typical, edge and error arguments.

#include "tests/Server/Calc/CalcTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wbs::calc::test {
namespace {

using test::Workbook;

// Short forms for the expected column of the table. An expected error is compared exactly, so a
// formula that fails with a different error than the one named fails its test.
constexpr CellError kDiv0 = CellError::Div0;
constexpr CellError kValue = CellError::Value;
constexpr CellError kRef = CellError::Ref;
constexpr CellError kName = CellError::Name;
constexpr CellError kNA = CellError::NA;
constexpr CellError kNum = CellError::Num;
constexpr CellError kNull = CellError::Null;

// A1:A3 10 20 30, A4 "5", A5 TRUE, A6 empty, A7 "abc"; B1:B3 "a" "B" "c"; C1:C3 1 2 3; D1:D3 4 5 6;
// E1 #N/A; F1:G3 a lookup table (1 one, 2 two, 3 three); H1 a date (2024-02-29); Sheet2!A1 7.
void FillFixture(Workbook& aBook)
{
    // A1:A7 mixes types so that one range shows what an aggregate takes from cells. SUM(A1:A7) is
    // 10+20+30 = 60 and AVERAGE is 60/3 = 20: the text "5" and TRUE are passed over when they come
    // from cells. Typed as arguments they do count: COUNT(A1:A7,"7",TRUE,"x") is 3+1+1 = 5, and
    // SUM("5",TRUE,1) is 7.
    aBook.Set("A1", 10.0);
    aBook.Set("A2", 20.0);
    aBook.Set("A3", 30.0);
    // Text that looks like a number. Arithmetic converts it, so A4*2 is 10, but A4=5 is FALSE and
    // ISNUMBER(A4) is FALSE. Storing 5.0 here would break those cases and the totals over A1:A7.
    aBook.Set("A4", std::string("5"));
    aBook.Set("A5", true);
    // A6 is left out on purpose and must stay unset. Of the seven cells COUNTA finds 6 and
    // COUNTBLANK 1, and an empty cell acts as 0 in A6+1 but as empty text in A6&"x".
    aBook.Set("A7", std::string("abc"));
    // A column without numbers, for the aggregates that find nothing: AVERAGE gives #DIV/0!,
    // MEDIAN gives #NUM!, and MAX gives 0. The capital B in the middle lets COUNTIF(B1:B3,"b")
    // show that case is ignored.
    aBook.Set("B1", std::string("a"));
    aBook.Set("B2", std::string("B"));
    aBook.Set("B3", std::string("c"));
    for (int i = 0; i < 3; ++i) {
        // C and D rise together, so CORREL is 1 and SUMPRODUCT is 1*4+2*5+3*6 = 32. They also
        // stand side by side, which the block cases use: SUM(C1:D2) is 1+2+4+5 = 12, and OFFSET
        // from A1 by two columns, sized 3 by 2, covers all six cells for 21.
        aBook.Set("C" + std::to_string(i + 1), double(i + 1));
        aBook.Set("D" + std::to_string(i + 1), double(i + 4));
        // The keys must stay ascending for the approximate lookups: VLOOKUP(2.5,F1:G3,2) settles
        // on key 2 and gives "two", while 0 lies below the first key and gives #N/A.
        aBook.Set("F" + std::to_string(i + 1), double(i + 1));
    }
    aBook.Set("G1", std::string("one"));
    aBook.Set("G2", std::string("two"));
    aBook.Set("G3", std::string("three"));
    // An error kept in a cell, to be told apart from one made in the formula. E1+1/0 gives #N/A
    // because the left operand's error wins; IFNA replaces it but lets #DIV/0! through, and ISERR
    // does not count it.
    aBook.Set("E1", CellError::NA);
    // The leap day is the clamped result of EDATE(DATE(2024,1,31),1). Counted from that same
    // January 31, DATEDIF gives 0 whole months, because day 29 falls short of day 31.
    aBook.Set("H1", 45351.0);
    // Written to the sheet with index 1, so the book passed in must have at least two sheets. With
    // 10 in the first sheet's A1, the 3-D sum is 10+7 = 17.
    aBook.Set("A1", 7.0, 1);
}

struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits: GoogleTest rejects duplicates and other characters such as spaces or
    // dashes.
    const char* name;
    const char* formula;
    // The type held here is part of the expectation. A number has to be a double for the near
    // comparison to apply; a text, a Boolean or an error must match in type as well as value.
    CellValue expected;
    // The default lies well to the right of the fixture's columns A to H, so the formula neither
    // overwrites an input nor falls inside a range it reads. A row names another cell where the
    // position changes the answer: A1:A3 entered in Z2 gives A2's 20, and in Z9, beside no cell of
    // the range, #VALUE!.
    const char* cell = "Z1"; // where the formula is entered (implicit intersection reads its row)
};

// Some results are unlike ordinary arithmetic and must stay so. Negation binds tighter than power,
// so -2^2 is 4, and powers group from the left, so 2^3^2 is 8^2 = 64. 0.3-0.2-0.1 must be exactly
// 0, although plain doubles leave a tiny remainder. Serial 60 is the nonexistent 1900-02-29, and
// 1900-03-01 follows as 61. A year below 1900 has 1900 added, so 99 means 1999 and 1899 means
// 3799. Random and clock functions appear only in forms with a fixed answer, such as
// RANDBETWEEN(3,3).
const Case kCases[] = {
    // Conversions and value semantics.
    {"TextPlusNumber", "=\"1\"+1", 2.0},
    {"TruePlusOne", "=TRUE+1", 2.0},
    {"EmptyIsZero", "=A6+1", 1.0},
    {"EmptyIsEmptyText", "=A6&\"x\"", std::string("x")},
    {"EmptyShownAsZero", "=A6", 0.0},
    {"TextCellInArithmetic", "=A4*2", 10.0},
    {"NonNumericTextIsValueError", "=A7+1", kValue},
    {"NumberToText", "=1.5&\"\"", std::string("1.5")},
    {"FifteenDigitsInText", "=1/3&\"\"", std::string("0.333333333333333")},
    {"BooleanToText", "=TRUE&\"\"", std::string("TRUE")},
    {"LargeNumberText", "=10^15&\"\"", std::string("1E+15")},
    // Comparison.
    {"TextComparisonIgnoresCase", "=\"a\"=\"A\"", true},
    {"TextOrderIgnoresCase", "=\"a\"<\"B\"", true},
    {"NumbersBeforeTexts", "=1<\"a\"", true},
    {"TextsBeforeBooleans", "=\"z\"<FALSE", true},
    {"FalseBeforeTrue", "=FALSE<TRUE", true},
    {"FifteenDigitEquality", "=0.1+0.2=0.3", true},
    {"EmptyEqualsZero", "=A6=0", true},
    {"EmptyEqualsEmptyText", "=A6=\"\"", true},
    {"NumberTextIsNotNumber", "=A4=5", false},
    {"NotEqual", "=1<>2", true},
    // Precedence and operators.
    {"PowerBeforeMultiply", "=2^3*2", 16.0},
    {"ReferencePowerBeforeMultiply", "=C3^2*2", 18.0},
    {"NegationBeforePower", "=-2^2", 4.0},
    {"PowerLeftToRight", "=2^3^2", 64.0},
    {"MultiplyBeforeAdd", "=1+2*3", 7.0},
    {"AddBeforeConcatenate", "=1+2&3", std::string("33")},
    {"ConcatenateBeforeComparison", "=\"a\"&\"b\"=\"AB\"", true},
    {"Percent", "=50%", 0.5},
    {"PercentBeforePower", "=10%^2", 0.01},
    {"Parentheses", "=(1+2)*3", 9.0},
    {"CancellationIsZero", "=0.3-0.2-0.1", 0.0},
    {"UnaryPlusKeepsText", "=+\"a\"", std::string("a")},
    // Errors and their propagation.
    {"DivideByZero", "=1/0", kDiv0},
    {"LeftErrorFirst", "=E1+1/0", kNA},
    {"ErrorLiteral", "=#NUM!", kNum},
    {"ZeroPowerZero", "=0^0", kNum},
    {"NegativeRoot", "=(-8)^0.5", kNum},
    {"EmptyIntersection", "=SUM(A1:A2 C1:C2)", kNull},
    {"Intersection", "=A1:C1 B1:B3", std::string("a")},
    {"UnionInSum", "=SUM((A1,C1:C3))", 16.0},
    {"RangeOperatorOfCells", "=SUM(C1:D2)", 12.0},
    {"UnknownFunction", "=NOSUCHFUNCTION(1)", kName},
    {"NotComputedFunction", "=NORMDIST(1,0,1,TRUE)", kName},
    // Ranges and implicit intersection.
    {"ImplicitIntersectionRow", "=A1:A3", 20.0, "Z2"},
    {"ImplicitIntersectionOutside", "=A1:A3", kValue, "Z9"},
    {"ImplicitIntersectionColumn", "=A1:C1", std::string("a"), "B9"},
    {"ArrayConstantFirst", "={5,6}", 5.0},
    {"ArrayConstantArithmetic", "=SUM({1,2,3}*2)", 12.0},
    {"OtherSheet", "=Sheet2!A1*2", 14.0},
    {"ThreeDimensionalSum", "=SUM(Sheet1:Sheet2!A1)", 17.0},
    // Math.
    {"Sum", "=SUM(A1:A7)", 60.0},
    {"SumDirectArguments", "=SUM(\"5\",TRUE,1)", 7.0},
    {"SumDirectBadText", "=SUM(\"x\",1)", kValue},
    {"SumPropagatesError", "=SUM(A1,E1)", kNA},
    {"SumIf", "=SUMIF(A1:A3,\">15\")", 50.0},
    {"SumIfOtherRange", "=SUMIF(F1:F3,\"<>2\",C1:C3)", 4.0},
    {"SumIfWildcard", "=SUMIF(G1:G3,\"t*\",F1:F3)", 5.0},
    {"SumIfs", "=SUMIFS(D1:D3,C1:C3,\">=2\",G1:G3,\"t??\")", 5.0},
    {"SumProduct", "=SUMPRODUCT(C1:C3,D1:D3)", 32.0},
    {"SumProductConditions", "=SUMPRODUCT((C1:C3>1)*D1:D3)", 11.0},
    {"SumProductSizes", "=SUMPRODUCT(C1:C3,D1:D2)", kValue},
    {"Product", "=PRODUCT(C1:C3,2)", 12.0},
    {"RoundHalfAway", "=ROUND(2.675,2)", 2.68},
    {"RoundNegative", "=ROUND(-2.5,0)", -3.0},
    {"RoundTens", "=ROUND(1234,-2)", 1200.0},
    {"RoundUp", "=ROUNDUP(1.201,2)", 1.21},
    {"RoundDown", "=ROUNDDOWN(-1.209,2)", -1.2},
    {"Int", "=INT(-1.5)", -2.0},
    {"Trunc", "=TRUNC(-1.59,1)", -1.5},
    {"ModSign", "=MOD(-3,2)", 1.0},
    {"ModByZero", "=MOD(1,0)", kDiv0},
    {"Abs", "=ABS(-2)", 2.0},
    {"Sign", "=SIGN(-0.1)", -1.0},
    {"Sqrt", "=SQRT(16)", 4.0},
    {"SqrtNegative", "=SQRT(-1)", kNum},
    {"Power", "=POWER(2,10)", 1024.0},
    {"ExpLn", "=LN(EXP(2))", 2.0},
    {"Log", "=LOG(8,2)", 3.0},
    {"LogDefaultBase", "=LOG(1000)", 3.0},
    {"Log10", "=LOG10(0.01)", -2.0},
    {"LnOfZero", "=LN(0)", kNum},
    {"Pi", "=ROUND(PI(),5)", 3.14159},
    {"RandInRange", "=AND(RAND()>=0,RAND()<1)", true},
    {"RandBetweenBounds", "=RANDBETWEEN(3,3)", 3.0},
    {"RandBetweenReversed", "=RANDBETWEEN(4,3)", kNum},
    {"Ceiling", "=CEILING(2.1,0.5)", 2.5},
    {"CeilingSigns", "=CEILING(2,-1)", kNum},
    {"Floor", "=FLOOR(-2.5,-2)", -2.0},
    {"Fact", "=FACT(5)", 120.0},
    {"FactNegative", "=FACT(-1)", kNum},
    // Statistics.
    {"Average", "=AVERAGE(A1:A7)", 20.0},
    {"AverageNothing", "=AVERAGE(B1:B3)", kDiv0},
    {"AverageIf", "=AVERAGEIF(C1:C3,\">1\",D1:D3)", 5.5},
    {"AverageIfs", "=AVERAGEIFS(D1:D3,C1:C3,\"<3\",C1:C3,\">1\")", 5.0},
    {"Count", "=COUNT(A1:A7,\"7\",TRUE,\"x\")", 5.0},
    {"CountA", "=COUNTA(A1:A7)", 6.0},
    {"CountBlank", "=COUNTBLANK(A1:A7)", 1.0},
    {"CountIfText", "=COUNTIF(B1:B3,\"b\")", 1.0},
    {"CountIfEmpty", "=COUNTIF(A1:A7,\"\")", 1.0},
    {"CountIfNotEmpty", "=COUNTIF(A1:A7,\"<>\")", 6.0},
    {"CountIfs", "=COUNTIFS(C1:C3,\">1\",D1:D3,\"<6\")", 1.0},
    {"Min", "=MIN(A1:A3,5)", 5.0},
    {"MaxNothing", "=MAX(B1:B3)", 0.0},
    {"Median", "=MEDIAN(1,3,2,4)", 2.5},
    {"MedianNothing", "=MEDIAN(B1:B3)", kNum},
    {"Stdev", "=STDEV(C1:C3)", 1.0},
    {"StdevOne", "=STDEV(1)", kDiv0},
    {"Stdevp", "=ROUND(STDEVP(C1:C3),10)", 0.8164965809},
    {"Var", "=VAR(A1:A3)", 100.0},
    {"Varp", "=ROUND(VARP(A1:A3),8)", 66.66666667},
    {"Large", "=LARGE(A1:A3,1)", 30.0},
    {"Small", "=SMALL(A1:A3,2)", 20.0},
    {"LargeOutOfRange", "=LARGE(A1:A3,4)", kNum},
    {"Rank", "=RANK(20,A1:A3)", 2.0},
    {"RankAscending", "=RANK(20,A1:A3,1)", 2.0},
    {"RankMissing", "=RANK(25,A1:A3)", kNA},
    {"Correl", "=CORREL(C1:C3,D1:D3)", 1.0},
    {"CorrelSizes", "=CORREL(C1:C3,D1:D2)", kNA},
    // Logic.
    {"IfTrue", "=IF(A1>5,\"big\",\"small\")", std::string("big")},
    {"IfNoElse", "=IF(FALSE,1)", false},
    {"IfLeftOutBranch", "=IF(TRUE,,1)", 0.0},
    {"IfReturnsReference", "=SUM(IF(TRUE,C1:C3,D1:D3))", 6.0},
    {"IfTextCondition", "=IF(\"x\",1,2)", kValue},
    {"And", "=AND(TRUE,1,A1:A5)", true},
    {"AndTextOnly", "=AND(B1:B3)", kValue},
    {"Or", "=OR(FALSE,0,C1>0)", true},
    {"Not", "=NOT(0)", true},
    {"TrueFalse", "=TRUE()<>FALSE()", true},
    {"IfError", "=IFERROR(1/0,\"none\")", std::string("none")},
    {"IfErrorPasses", "=IFERROR(A1,0)", 10.0},
    {"IfNaOther", "=IFNA(1/0,0)", kDiv0},
    {"IfNa", "=IFNA(E1,0)", 0.0},
    // Information.
    {"IsBlank", "=ISBLANK(A6)", true},
    {"IsBlankText", "=ISBLANK(A7)", false},
    {"IsNumber", "=ISNUMBER(A4)", false},
    {"IsText", "=ISTEXT(A4)", true},
    {"IsLogical", "=ISLOGICAL(A5)", true},
    {"IsError", "=ISERROR(1/0)", true},
    {"IsErrNotNa", "=ISERR(E1)", false},
    {"IsNa", "=ISNA(NA())", true},
    {"TypeText", "=TYPE(\"a\")", 2.0},
    {"TypeError", "=TYPE(1/0)", 16.0},
    {"TypeArray", "=TYPE({1,2})", 64.0},
    // Text.
    {"LenUtf16", "=LEN(\"日本\")", 2.0},
    {"LenSurrogatePair", "=LEN(\"\xF0\x9F\x98\x80\")", 2.0},
    {"LenNumber", "=LEN(123.5)", 5.0},
    {"Left", "=LEFT(\"日本語\",2)", std::string("日本")},
    {"LeftDefault", "=LEFT(\"abc\")", std::string("a")},
    {"LeftNegative", "=LEFT(\"abc\",-1)", kValue},
    {"Right", "=RIGHT(\"abc\",5)", std::string("abc")},
    {"Mid", "=MID(\"abcdef\",2,3)", std::string("bcd")},
    {"MidPastEnd", "=MID(\"abc\",5,1)", std::string()},
    {"MidZeroStart", "=MID(\"abc\",0,1)", kValue},
    {"Upper", "=UPPER(\"straße é\")", std::string("STRAßE É")},
    {"Lower", "=LOWER(\"ÀB\")", std::string("àb")},
    {"Proper", "=PROPER(\"hello wORLD-x\")", std::string("Hello World-X")},
    {"Trim", "=TRIM(\"  a   b  \")", std::string("a b")},
    {"Concatenate", "=CONCATENATE(\"a\",1,TRUE)", std::string("a1TRUE")},
    {"TextDecimals", "=TEXT(1234.567,\"#,##0.00\")", std::string("1,234.57")},
    {"TextPercent", "=TEXT(0.256,\"0.0%\")", std::string("25.6%")},
    {"TextDate", "=TEXT(H1,\"yyyy-mm-dd\")", std::string("2024-02-29")},
    {"TextDateNames", "=TEXT(H1,\"dddd d mmmm yy\")", std::string("Thursday 29 February 24")},
    {"TextTime", "=TEXT(0.75,\"hh:mm:ss\")", std::string("18:00:00")},
    {"TextTwelveHours", "=TEXT(0.75,\"h:mm AM/PM\")", std::string("6:00 PM")},
    {"TextScientific", "=TEXT(12345,\"0.00E+00\")", std::string("1.23E+04")},
    {"TextNegativeSection", "=TEXT(-5,\"0;(0)\")", std::string("(5)")},
    {"Value", "=VALUE(\" 1,234.5 \")", 1234.5},
    {"ValueBad", "=VALUE(\"abc\")", kValue},
    {"Find", "=FIND(\"b\",\"abcb\",3)", 4.0},
    {"FindCase", "=FIND(\"B\",\"abc\")", kValue},
    {"Search", "=SEARCH(\"B?D\",\"abcd\")", 2.0},
    {"SearchStar", "=SEARCH(\"c*\",\"abcd\")", 3.0},
    {"Substitute", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", std::string("a+b+c")},
    {"SubstituteInstance", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", std::string("a-b+c")},
    {"Replace", "=REPLACE(\"abcdef\",2,3,\"X\")", std::string("aXef")},
    {"Rept", "=REPT(\"ab\",3)", std::string("ababab")},
    {"ReptTooLong", "=REPT(\"a\",40000)", kValue},
    {"Exact", "=EXACT(\"a\",\"A\")", false},
    {"Char", "=CHAR(65)&CHAR(128)", std::string("A€")},
    {"CharZero", "=CHAR(0)", kValue},
    {"Code", "=CODE(\"€\")", 128.0},
    {"CodeEmpty", "=CODE(\"\")", kValue},
    // Lookup.
    {"VLookupExact", "=VLOOKUP(2,F1:G3,2,FALSE)", std::string("two")},
    {"VLookupApproximate", "=VLOOKUP(2.5,F1:G3,2)", std::string("two")},
    {"VLookupBelowFirst", "=VLOOKUP(0,F1:G3,2)", kNA},
    {"VLookupColumnTooFar", "=VLOOKUP(1,F1:G3,3,FALSE)", kRef},
    {"VLookupWildcard", "=VLOOKUP(\"T*\",G1:G3,1,FALSE)", std::string("two")},
    {"HLookup", "=HLOOKUP(\"A\",B1:B3,3,FALSE)", std::string("c")},
    {"HLookupRow", "=HLOOKUP(2,{1,2,3;4,5,6},2,FALSE)", 5.0},
    {"Match", "=MATCH(\"THREE\",G1:G3,0)", 3.0},
    {"MatchApproximate", "=MATCH(25,A1:A3)", 2.0},
    {"MatchDescending", "=MATCH(2,{3,2,1},-1)", 2.0},
    {"MatchMissing", "=MATCH(9,F1:F3,0)", kNA},
    {"Index", "=INDEX(F1:G3,3,2)", std::string("three")},
    {"IndexRowInSum", "=SUM(INDEX(C1:D3,0,2))", 15.0},
    {"IndexAsRangeEnd", "=SUM(C1:INDEX(C1:C3,2))", 3.0},
    {"IndexOutside", "=INDEX(C1:C3,4)", kRef},
    {"Choose", "=CHOOSE(2,\"a\",\"b\")", std::string("b")},
    {"ChooseOutside", "=CHOOSE(3,\"a\",\"b\")", kValue},
    {"Row", "=ROW()", 5.0, "Z5"},
    {"RowOfReference", "=ROW(C3)", 3.0},
    {"Column", "=COLUMN(D1)", 4.0},
    {"Rows", "=ROWS(A1:B7)", 7.0},
    {"Columns", "=COLUMNS({1,2,3})", 3.0},
    {"Offset", "=SUM(OFFSET(A1,0,2,3,2))", 21.0},
    {"OffsetOffSheet", "=OFFSET(A1,-1,0)", kRef},
    {"Indirect", "=INDIRECT(\"C\"&2)", 2.0},
    {"IndirectOtherSheet", "=INDIRECT(\"'Sheet2'!A1\")", 7.0},
    {"IndirectRange", "=SUM(INDIRECT(\"c1:c3\"))", 6.0},
    {"IndirectBad", "=INDIRECT(\"nowhere\")", kRef},
    // Dates.
    {"Date", "=DATE(2024,2,29)", 45351.0},
    {"DateOverflowingMonth", "=DATE(2023,14,1)", 45323.0},
    {"DateLeapYearQuirk", "=DATE(1900,2,29)", 60.0},
    {"DateAfterQuirk", "=DATE(1900,3,1)", 61.0},
    {"DateYearBelow1900", "=DATE(99,1,1)", 36161.0},
    {"DateYear1899CountsFrom1900", "=DATE(1899,12,31)", 693962.0},
    {"DateNegativeYear", "=DATE(-1,1,1)", kNum},
    {"Year", "=YEAR(H1)", 2024.0},
    {"MonthOfQuirk", "=MONTH(60)", 2.0},
    {"DayOfQuirk", "=DAY(60)", 29.0},
    {"DayZero", "=DAY(0)", 0.0},
    {"Time", "=TIME(12,30,0)", 45000.0 / 86400.0},
    {"Hour", "=HOUR(0.75)", 18.0},
    {"Minute", "=MINUTE(TIME(1,59,0))", 59.0},
    {"Second", "=SECOND(TIME(0,0,59))", 59.0},
    {"TodayWhole", "=TODAY()=INT(NOW())", true},
    {"Weekday", "=WEEKDAY(H1)", 5.0},
    {"WeekdayMonday", "=WEEKDAY(H1,2)", 4.0},
    {"WeekdayFirstDay", "=WEEKDAY(1)", 1.0},
    {"EDate", "=EDATE(DATE(2024,1,31),1)", 45351.0},
    {"EOMonth", "=EOMONTH(DATE(2023,1,15),1)", 44985.0},
    {"DateDifYears", "=DATEDIF(DATE(2000,2,29),H1,\"Y\")", 24.0},
    {"DateDifMonths", "=DATEDIF(DATE(2024,1,31),H1,\"m\")", 0.0},
    {"DateDifDays", "=DATEDIF(DATE(2024,1,1),H1,\"D\")", 59.0},
    {"DateDifYearDays", "=DATEDIF(DATE(2020,3,1),DATE(2021,2,28),\"YD\")", 364.0},
    {"DateDifMonthDays", "=DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"MD\")", 1.0},
    {"DateDifReversed", "=DATEDIF(H1,1,\"D\")", kNum},
};

// Empty because the tests share no state; it only ties Case to TEST_P as the parameter type.
class Evaluation : public ::testing::TestWithParam<Case> {};

// Runs once for each row of kCases, with a workbook of its own, so one formula's result cannot
// affect another's and a failing row does not hide the rest.
TEST_P(Evaluation, GivesTheSpreadsheetsValue)
{
    // Both the names and their order count: formulas refer to Sheet2 by name and to the span
    // Sheet1:Sheet2, while FillFixture reaches the second sheet by index.
    Workbook book({"Sheet1", "Sheet2"});
    FillFixture(book);
    book.Enter(GetParam().cell, GetParam().formula);
    // Get runs the calculation; Enter has only parsed the formula and given it to the engine. The
    // result is kept in a named variable because the pointer taken below points into it.
    const CellValue result = book.Get(GetParam().cell);
    const double* number = std::get_if<double>(&result);
    const double* expected = std::get_if<double>(&GetParam().expected);
    // Two doubles are compared with a margin relative to the expected value, since functions such
    // as LN and EXP may be off in the last digits: for 1024 the margin is about 1e-11. For an
    // expected 0 the margin is 0, so the result must be exactly zero. If only one side is a
    // number, such as an error where 2.0 was expected, the exact comparison below reports the
    // mismatch.
    if (number && expected)
        EXPECT_NEAR(*number, *expected, std::fabs(*expected) * 1e-14) << GetParam().formula;
    else
        EXPECT_EQ(result, GetParam().expected) << GetParam().formula;
}

// Names each test after its row, so a single formula can be picked with a filter, for example
// Formulas/Evaluation.GivesTheSpreadsheetsValue/SumIf. A new row in kCases becomes a test without
// any change here.
INSTANTIATE_TEST_SUITE_P(Formulas, Evaluation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& anInfo) { return std::string(anInfo.param.name); });

} // namespace
} // namespace wbs::calc::test
