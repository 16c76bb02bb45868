// The formula grammar: what a text parses to (as a tree's shape and as canonical text), what is
// refused and why, and the limits. One named row per case.

#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "tests/Server/Formula/FormulaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbs::formula::test {
namespace {

using test::Shape;

// The order matters as well as the spelling: 3-D ranges are put into the order of this list, so
// Sheet3:Sheet1 comes back as Sheet1:Sheet3. The last name is split into two literals because e is
// a hexadecimal digit, and without the split the compiler would read it as part of the escape
// before it.
const std::vector<std::string> kSheets = {"Sheet1",
                                          "Sheet2",
                                          "Sheet3",
                                          "My Sheet",
                                          "It's",
                                          "Donn\xC3\xA9"
                                          "es"};

// The context points at kSheets and does not own it; the list lives at namespace scope, so the
// pointer stays valid through every test body.
ParseContext Context() { return ParseContext{&kSheets}; }

// Turns the outcome of a parse into text: the message of the FormulaError, or the marker
// "(accepted)". The tree is discarded. An exception of another type is not caught here and fails
// the calling test.
std::string RefusalOf(const std::string& aText)
{
    try {
        ParseFormula(aText, Context());
    } catch (const FormulaError& e) {
        return e.what();
    }
    return "(accepted)";
}

// One row of the tests that compare trees. Both results are needed: the shape shows how the
// operators were grouped, and the canonical text shows what the writer makes of that tree, which
// often differs from what was typed, as "=  a1 +  10 " becomes "=A1+10".
struct Parsed {
    const char* name;
    std::string text;
    std::string shape;     // the tree, as nested prefix forms
    std::string canonical; // the text written back
};

// From tightest to loosest, the rows fix this order: range, intersection, union, sign, percent,
// power, product, sum, concatenation, comparison. Operators of one level group to the left, power
// included, so 2^3^2 is (2^3)^2 = 64 and not 2^9 = 512. The sign binds tighter than the power, so
// -2^2 is (-2)^2 = 4.
TEST(Parser, PrecedenceAndAssociativityAreTheApplications)
{
    // A space is an operator when it stands between two references, and is dropped elsewhere. In
    // the last rows the space before the colon keeps both sides apart: "=A :B" is a range of two
    // names, whereas A:B would be whole columns. The writer drops that space, so it puts the right
    // side in parentheses instead.
    const std::vector<Parsed> cases = {
        {"power before product", "=2^3*2", "(* (^ 2 3) 2)", "=2^3*2"},
        {"product before power on the right", "=2*3^2", "(* 2 (^ 3 2))", "=2*3^2"},
        {"power associates to the left", "=2^3^2", "(^ (^ 2 3) 2)", "=2^3^2"},
        {"sign before power", "=-2^2", "(^ (u- 2) 2)", "=-2^2"},
        {"sign in an exponent", "=2^-2", "(^ 2 (u- 2))", "=2^-2"},
        {"sign on a power's right after a product", "=2*-3^2", "(* 2 (^ (u- 3) 2))", "=2*-3^2"},
        {"percent before power", "=2^50%", "(^ 2 (% 50))", "=2^50%"},
        {"percent after a sign", "=-5%", "(% (u- 5))", "=-5%"},
        {"product before sum", "=1+2*3", "(+ 1 (* 2 3))", "=1+2*3"},
        {"subtraction associates to the left", "=1-2-3", "(- (- 1 2) 3)", "=1-2-3"},
        {"parentheses kept", "=(1+2)*3", "(* (() (+ 1 2)) 3)", "=(1+2)*3"},
        {"concatenation after sum", "=1+2&3", "(& (+ 1 2) 3)", "=1+2&3"},
        {"comparison last", "=1&2=3", "(= (& 1 2) 3)", "=1&2=3"},
        {"comparisons associate to the left", "=1<2<>TRUE", "(<> (< 1 2) TRUE)", "=1<2<>TRUE"},
        {"two-character comparisons", "=A1<=B1>=C1", "(>= (<= A1 B1) C1)", "=A1<=B1>=C1"},
        {"repeated signs", "=--+1", "(u- (u- (u+ 1)))", "=--+1"},
        {"sign before a range", "=-A1:B2", "(u- A1:B2)", "=-A1:B2"},
        {"range before intersection", "=A1:B2 B1:C3", "(isect A1:B2 B1:C3)", "=A1:B2 B1:C3"},
        {"intersection before union", "=SUM((A1,B1 C1))", "(SUM (() (union A1 (isect B1 C1))))", "=SUM((A1,B1 C1))"},
        {"range of an area and a cell", "=A1:B2:C3", "(: A1:B2 C3)", "=A1:B2:C3"},
        {"spaces around operators dropped", "=  a1 +  10 ", "(+ A1 10)", "=A1+10"},
        {"intersection of two cells", "=A1 A2", "(isect A1 A2)", "=A1 A2"},
        {"intersection with a parenthesized reference", "=A1:C3 (B1:B9)", "(isect A1:C3 (() B1:B9))", "=A1:C3 (B1:B9)"},
        {"sign then intersection", "=-A1 B1", "(u- (isect A1 B1))", "=-A1 B1"},
        // Ranges whose sides would read as one reference once the spaces are gone keep them apart.
        {"two names that would read as columns", "=A :B", "(: name:A name:B)", "=A:(B)"},
        {"a name that would read as a sheet", "=Sheet1 :Sheet2!A1", "(: name:Sheet1 Sheet2!A1)", "=Sheet1:(Sheet2!A1)"},
        {"a cell on another sheet and one on this", "=Sheet2!A1 :B2", "(: Sheet2!A1 B2)", "=Sheet2!A1:(B2)"},
        {"two cells of this sheet", "=A1 :B2", "(: A1 B2)", "=A1:(B2)"},
        {"a cell and an area", "=AA1 :AC1:$AC101 :A1", "(: (: AA1 AC1:$AC101) A1)", "=AA1:(AC1:$AC101):A1"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused text throws out of the loop and fails the test at once, so the rows after it
        // are not checked.
        const SyntaxTree tree = ParseFormula(c.text, Context());
        EXPECT_EQ(Shape(tree), c.shape);
        // The canonical text is not parsed again here, because it need not give the same tree:
        // "=A1 :B2" has the shape (: A1 B2), but its text "=A1:(B2)" reads back with a parentheses
        // node, as (: A1 (() B2)).
        EXPECT_EQ(WriteFormulaText(tree), c.canonical);
    }
}

// Covers the leaves of the tree. Whether a word is a cell or a name depends on the grid, which
// ends at IV65536: IV65536 is a cell, while IW1 and A65537 lie outside it and become names. Sheet
// names match in any case and are written back in the spelling of kSheets.
TEST(Parser, OperandsReadAsTheApplicationReadsThem)
{
    // Touching or not decides what an error literal means: "#REF!C3" is one reference to a cell of
    // a deleted sheet, "#REF!+A1" is an error value in a sum, and "#REF! C1" is an intersection.
    // Errors appear in shapes as the number of their CellError, so #N/A reads #42. For the array
    // rows only the canonical column checks the elements.
    const std::vector<Parsed> cases = {
        {"numbers", "=1.50+.5+1E3+1.5e-7+2.", "(+ (+ (+ (+ 1.5 0.5) 1000) 1.5E-07) 2)", "=1.5+0.5+1000+1.5E-07+2"},
        {"large numbers", "=1E15+123456789012345", "(+ 1E+15 123456789012345)", "=1E+15+123456789012345"},
        {"a number written beyond 15 digits keeps its value", "=0.30000000000000004", "0.30000000000000004",
         "=0.30000000000000004"},
        {"text with a doubled quote", "=\"a\"\"b\"", "\"a\"b\"", "=\"a\"\"b\""},
        {"empty text", "=\"\"", "\"\"", "=\"\""},
        {"Booleans in any case", "=true<>False", "(<> TRUE FALSE)", "=TRUE<>FALSE"},
        {"error literals in any case", "=#n/a&#DIV/0!", "(& #42 #7)", "=#N/A&#DIV/0!"},
        {"absolute parts", "=$a1+a$1+$A$1", "(+ (+ $A1 A$1) $A$1)", "=$A1+A$1+$A$1"},
        {"the grid's last cell", "=IV65536", "IV65536", "=IV65536"},
        {"whole columns", "=SUM(a:$c)", "(SUM A:$C)", "=SUM(A:$C)"},
        {"whole rows", "=SUM($3:5)", "(SUM $3:5)", "=SUM($3:5)"},
        {"another sheet, its own spelling", "=sheet2!b2", "Sheet2!B2", "=Sheet2!B2"},
        {"an area on another sheet", "=SUM(Sheet2!A1:B2)", "(SUM Sheet2!A1:B2)", "=SUM(Sheet2!A1:B2)"},
        {"a quoted sheet name", "='My Sheet'!A1", "'My Sheet'!A1", "='My Sheet'!A1"},
        {"a quote in a sheet name", "='It''s'!A1", "'It''s'!A1", "='It''s'!A1"},
        {"a plain name that needs no quotes", "='Sheet2'!A1", "Sheet2!A1", "=Sheet2!A1"},
        {"letters beyond ASCII need no quotes",
         "=Donn\xC3\xA9"
         "es!A1",
         "Donn\xC3\xA9"
         "es!A1",
         "=Donn\xC3\xA9"
         "es!A1"},
        {"a 3-D range", "=SUM(Sheet1:Sheet3!A1)", "(SUM Sheet1:Sheet3!A1)", "=SUM(Sheet1:Sheet3!A1)"},
        {"a 3-D range in sheet order", "=SUM(Sheet3:Sheet1!A1)", "(SUM Sheet1:Sheet3!A1)", "=SUM(Sheet1:Sheet3!A1)"},
        {"a 3-D range with a quoted end", "=SUM(Sheet2:'My Sheet'!A1)", "(SUM 'Sheet2:My Sheet'!A1)",
         "=SUM('Sheet2:My Sheet'!A1)"},
        {"a quoted 3-D range", "=SUM('Sheet1:My Sheet'!B:B)", "(SUM 'Sheet1:My Sheet'!B:B)",
         "=SUM('Sheet1:My Sheet'!B:B)"},
        {"a 3-D range of one sheet", "=Sheet2:sheet2!A1", "Sheet2!A1", "=Sheet2!A1"},
        {"a deleted reference on a sheet", "=Sheet2!#REF!+1", "(+ Sheet2!#REF! 1)", "=Sheet2!#REF!+1"},
        {"cells of a deleted sheet", "=SUM(#ref!a1:b2)+#REF!C3", "(+ (SUM #REF!A1:B2) #REF!C3)",
         "=SUM(#REF!A1:B2)+#REF!C3"},
        {"the error beside a cell is no reference", "=#REF!+A1", "(+ #23 A1)", "=#REF!+A1"},
        {"a reference moved off the sheet meets another", "=SUM(#REF! C1)", "(SUM (isect #23 C1))", "=SUM(#REF! C1)"},
        {"a column beyond IV is a name", "=IW1", "name:IW1", "=IW1"},
        {"a row beyond 65536 is a name", "=A65537", "name:A65537", "=A65537"},
        {"the other notation is a name", "=R1C1", "name:R1C1", "=R1C1"},
        {"an undefined name keeps its case", "=rate*2", "(* name:rate 2)", "=rate*2"},
        {"a name with dots and underscores", "=_my.name", "name:_my.name", "=_my.name"},
        {"an array constant", "={1,-2.5;\"a\",TRUE}", "array", "={1,-2.5;\"a\",TRUE}"},
        {"an array of errors", "={#N/A;#REF!}", "array", "={#N/A;#REF!}"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = ParseFormula(c.text, Context());
        EXPECT_EQ(Shape(tree), c.shape);
        EXPECT_EQ(WriteFormulaText(tree), c.canonical);
    }
}

// Names found in the function table are written in the table's upper case, while an unknown
// function such as myFunc is accepted as typed. The opening parenthesis must touch the name: "foo
// (A1)" is the name foo intersected with a parenthesized reference.
TEST(Parser, FunctionCallsAreCheckedAgainstTheTable)
{
    // An omitted argument still counts and gets a node of its own: "=IF(A1,)" has two operands,
    // the second missing. Empty parentheses mean no arguments at all, so "=PI()" has no operand
    // and no missing node.
    const std::vector<Parsed> cases = {
        {"a known function in upper case", "=sum(A1:B2)", "(SUM A1:B2)", "=SUM(A1:B2)"},
        {"no arguments", "=PI()", "(PI)", "=PI()"},
        {"a function named like a Boolean", "=TRUE()", "(TRUE)", "=TRUE()"},
        {"a missing argument in the middle", "=IF(A1,,2)", "(IF A1 missing 2)", "=IF(A1,,2)"},
        {"missing arguments at the end", "=IF(A1,)", "(IF A1 missing)", "=IF(A1,)"},
        {"a missing first argument", "=ROUND(,2)", "(ROUND missing 2)", "=ROUND(,2)"},
        {"nested calls", "=ROUND(SUM(A1,1)/3,2)", "(ROUND (/ (SUM A1 1) 3) 2)", "=ROUND(SUM(A1,1)/3,2)"},
        {"a name with a digit", "=log10(100)", "(LOG10 100)", "=LOG10(100)"},
        {"a dotted name", "=error.type(#N/A)", "(ERROR.TYPE #42)", "=ERROR.TYPE(#N/A)"},
        {"a newer function", "=iferror(1/0,2)", "(IFERROR (/ 1 0) 2)", "=IFERROR(1/0,2)"},
        {"an add-in function", "=edate(A1,1)", "(EDATE A1 1)", "=EDATE(A1,1)"},
        {"an unknown function keeps its case", "=myFunc(1,2)", "(myFunc 1 2)", "=myFunc(1,2)"},
        {"a space before ( is an intersection", "=foo (A1)", "(isect name:foo (() A1))", "=foo (A1)"},
        {"a reference function in a range", "=A1:INDEX(B1:B9,2)", "(: A1 (INDEX B1:B9 2))", "=A1:INDEX(B1:B9,2)"},
        {"a union as an argument", "=SUM((A1,B2),C3)", "(SUM (() (union A1 B2)) C3)", "=SUM((A1,B2),C3)"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = ParseFormula(c.text, Context());
        EXPECT_EQ(Shape(tree), c.shape);
        EXPECT_EQ(WriteFormulaText(tree), c.canonical);
    }
    // Neither this formula nor the next names a sheet, so they parse without a context. The call
    // is the root and therefore the last node; 4 is the number of SUM in the function table.
    const SyntaxTree sum = ParseFormula("=sum(1)");
    EXPECT_EQ(std::get<FunctionCall>(sum.nodes.back().payload).builtIn, 4);
    // IFERROR is in the table but is stored by name, so the call carries the marker in place of a
    // number.
    const SyntaxTree future = ParseFormula("=IFERROR(1,2)");
    EXPECT_EQ(std::get<FunctionCall>(future.nodes.back().payload).builtIn, FunctionCall::kNotBuiltIn);
}

struct Refused {
    const char* name;
    std::string text;
    std::string reason; // a part of the message
};

// Being refused is not enough: the message has to give the right cause. Close variants differ, as
// "=1 2" reads the space as an intersection and asks for references on both sides, while "=\"a\"1"
// has no space and lacks an operator. In "=A1:C" the lone C is taken as a name, and refused as
// one.
TEST(Parser, TextsThatDoNotParseAreRefusedWithTheirReason)
{
    const std::vector<Refused> cases = {
        {"no equals sign", "A1+1", "begins with ="},
        {"nothing after =", "=", "ends where a value is expected"},
        {"an unclosed call", "=SUM(", "ends where a value is expected"},
        {"an unclosed parenthesis", "=(1+2", "closing parenthesis is missing"},
        {"an operator at the end", "=1+", "ends where a value is expected"},
        {"a lone closing parenthesis", "=)", "stands where a value is expected"},
        {"a closing parenthesis too many", "=1)", "has no opening one"},
        {"empty parentheses", "=()", "stands where a value is expected"},
        {"two values", "=1 2", "needs references on both sides"},
        {"a value after a value", "=\"a\"1", "without an operator"},
        {"a bare $", "=$", "$ stands where no cell reference follows"},
        {"$ after an operator", "=1+$", "$ stands where no cell reference follows"},
        {"$ as an argument", "=SUM($,1)", "$ stands where no cell reference follows"},
        {"a column to an absolute row", "=A:$7", "$ stands where no cell reference follows"},
        {"$ without a row number", "=$A$", "$ stands where no cell reference follows"},
        {"$ before a column beyond the grid", "=$IW$1", "$ stands where no cell reference follows"},
        {"a sheet that does not exist", "=Sheet9!A1", "the sheet Sheet9 does not exist"},
        {"a 3-D range to a sheet that does not exist", "=SUM(Sheet1:Sheet9!A1)", "the sheet Sheet9 does not exist"},
        {"a sheet without a reference", "=Sheet2!", "must be followed by a cell reference"},
        {"a sheet and a name", "=Sheet2!rate", "must be followed by a cell reference"},
        {"an unclosed quoted sheet", "='My Sheet!A1", "not closed"},
        {"a quoted sheet without !", "='My Sheet'A1", "followed by !"},
        {"an unclosed text", "=\"abc", "not closed"},
        {"an unknown error literal", "=#OOPS!", "not an error value"},
        {"a character that makes no token", "=1@2", "the character @"},
        {"too few arguments", "=ROUND(1)", "takes 2 arguments, not 1"},
        {"too many arguments", "=PI(1)", "takes 0 arguments, not 1"},
        {"a range of a number", "=A1:1", "needs references on both sides"},
        {"a range of a sum", "=(A1+1):B2", "needs references on both sides"},
        {"a union outside parentheses", "=A1,B1", "a comma stands outside the arguments"},
        {"a range of a value function", "=A1:SUM(B1)", "needs references on both sides"},
        {"R alone is not a name", "=R+1", "R is not a valid name"},
        {"a column to a cell", "=A1:C", "C is not a valid name"},
        {"an array of rows of two lengths", "={1,2;3}", "same number of elements"},
        {"a reference in an array", "={A1}", "only numbers, texts"},
        {"an unclosed array", "={1,2", "not closed"},
        {"a number beyond the range", "=1E999", "outside the range of numbers"},
        {"a lone full stop", "=.", "full stop"},
        {"a percent sign first", "=%", "stands where a value is expected"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted text fails here too, since no row's reason occurs in the marker
        // "(accepted)". The streamed message shows what was returned instead.
        EXPECT_NE(RefusalOf(c.text).find(c.reason), std::string::npos) << RefusalOf(c.text);
    }
}

// A count of 0 gives an empty string.
std::string Repeated(const std::string& aPiece, std::size_t aCount)
{
    std::string text;
    for (std::size_t i = 0; i < aCount; ++i)
        text += aPiece;
    return text;
}

std::string Nested(std::size_t aLevels) { return "=" + Repeated("(", aLevels) + "1" + Repeated(")", aLevels); }

// The first argument is already in the text, so the loop starts at 1 and adds the others: SumOf(3)
// is "=SUM(1,1,1)". The count should be at least 1.
std::string SumOf(std::size_t anArguments)
{
    std::string text = "=SUM(1";
    for (std::size_t i = 1; i < anArguments; ++i)
        text += ",1";
    return text + ")";
}

// Pairs the largest accepted input with the smallest refused one for most limits, so that a limit
// off by one fails a row.
TEST(Parser, LimitsAreTheApplications)
{
    // The lengths are exact: "=1" and 4095 times "+1" make 2 + 8190 = 8192 characters, and the
    // extra 0 turns the last term into 10. In the UTF-16 row the quoted character takes three
    // bytes but one unit, so the text has 4 + 8188 = 8192 units and 8194 bytes; counting bytes
    // would refuse it. The sum of 256 terms is a deep tree too, yet operators do not count as
    // nesting levels.
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"8192 characters", "=1" + Repeated("+1", 4095), true},
        {"8193 characters", "=1" + Repeated("+1", 4095) + "0", false},
        {"8192 characters counted in UTF-16", "=\"\xE6\x97\xA5\"" + Repeated("+1", 4094), true},
        {"64 levels of parentheses", Nested(64), true},
        {"65 levels of parentheses", Nested(65), false},
        {"64 levels of calls", "=" + Repeated("ABS(", 64) + "1" + Repeated(")", 64), true},
        {"65 levels of calls", "=" + Repeated("ABS(", 65) + "1" + Repeated(")", 65), false},
        {"a 256-term sum is no nesting", "=B1" + Repeated("+B1", 255), true},
        {"255 arguments", SumOf(255), true},
        {"256 arguments", SumOf(256), false},
        {"a text of 255 characters", "=\"" + std::string(255, 'x') + "\"", true},
        {"a text of 256 characters", "=\"" + std::string(256, 'x') + "\"", false},
        {"a name of 255 characters", "=" + std::string(255, 'n'), true},
        {"a name of 256 characters", "=" + std::string(256, 'n'), false},
        {"a function's name of 256 characters", "=" + std::string(256, 'f') + "()", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf(c.text) == "(accepted)", c.accepted) << RefusalOf(c.text);
    }
    // The rows above only tell accepted from refused; these checks make sure that the limit itself
    // is the reason given.
    EXPECT_NE(RefusalOf(Nested(65)).find("64 levels"), std::string::npos);
    EXPECT_NE(RefusalOf(SumOf(256)).find("255 arguments"), std::string::npos);
    EXPECT_NE(RefusalOf("=1" + Repeated("+1", 4096)).find("8192 characters"), std::string::npos);
}

// A crash would end the whole test program, so reaching the end is part of what is tested. Only
// RefusalOf is used, because Shape calls itself once per level and would go 8,000 calls deep on
// the row of signs.
TEST(Parser, DeepInputIsReadWithoutExhaustingTheStack)
{
    // Apart from the first row, the texts are kept just under 8192 characters or well below it:
    // the signs take 8,002, the ranges 8,103 and the array 8,004. The length check therefore lets
    // them through. Signs, chained ranges and array elements have no limit of their own at these
    // sizes and must be accepted.
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        // Beyond the length limit: refused before any parsing.
        {"60,000 nested parentheses", Nested(60000), false},
        // Within the length limit: what the parser itself meets.
        {"4,000 opening parentheses", "=" + Repeated("(", 4000), false},
        {"2,000 unclosed calls", "=" + Repeated("SUM(", 2000), false},
        {"8,000 signs", "=" + Repeated("-", 8000) + "1", true},
        {"a chain of 2,700 ranges", "=" + Repeated("A1:", 2700) + "A1", true},
        {"an array of 4,001 elements", "={" + Repeated("1,", 4000) + "1}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf(c.text) == "(accepted)", c.accepted);
    }
}

// The texts are already canonical, so writing the tree must reproduce them letter by letter.
// Several hold parentheses that carry meaning: "=-(5%)" without them would become "=-5%", where
// the percent applies to the negated 5, and "=2^(3^2)" would regroup to the left.
TEST(Parser, CanonicalTextParsesBackToTheSameTree)
{
    const std::vector<std::string> texts = {
        "=A1+10",
        "=-2^2",
        "=(1+2)*3",
        "=2^(3^2)",
        "=1-(2-3)",
        "=-(2^2)",
        "=-(5%)",
        "=SUM(A1:B2,Sheet2!C3)",
        "=IF(A1>0,\"yes\",\"no\")",
        "=\"a\"\"b\"&\"\"",
        "={1,2;3,4}",
        "=SUM((A1,B1))",
        "=A1:B2 B2:C3",
        "=Sheet1:Sheet3!$A$1",
        "='My Sheet'!A:A",
        "='It''s'!1:1",
        "=IF(,,)",
        "=myFunc(A1)",
        "=rate",
        "=#REF!",
        "=Sheet2!#REF!",
        "=1E+300*1E-300",
        "=INDEX(A1:B9,1):C3",
        "=((A1))",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const SyntaxTree tree = ParseFormula(text, Context());
        const std::string written = WriteFormulaText(tree);
        EXPECT_EQ(written, text);
        // Both checks are EXPECT, so when the spelling differs this one still runs and tells
        // whether the tree survived.
        EXPECT_EQ(ParseFormula(written, Context()), tree);
    }
}

// References print as the application prints them, and what is printed reads back as the same tree.
TEST(Parser, ReferenceTextsPrintAsTheApplicationPrintsThemAndReadBack)
{
    // Unlike the texts of the test above, these may be typed in another spelling, so text and
    // canonical are separate columns. When one end of a 3-D range needs quotes, they go around
    // both names together: Sheet2:'my sheet' becomes 'Sheet2:My Sheet'. An area a1:a1 stays an
    // area and is not reduced to a cell.
    const std::vector<Parsed> cases = {
        {"a 3-D area of one cell keeps both corners", "=sum(sheet1:sheet3!a1:a1)", "(SUM Sheet1:Sheet3!A1:A1)",
         "=SUM(Sheet1:Sheet3!A1:A1)"},
        {"a 3-D area with absolute parts", "=Sheet1:Sheet2!$A1:B$2", "Sheet1:Sheet2!$A1:B$2", "=Sheet1:Sheet2!$A1:B$2"},
        {"a 3-D range named backwards is put in order", "=SUM(Sheet3:Sheet1!A1)", "(SUM Sheet1:Sheet3!A1)",
         "=SUM(Sheet1:Sheet3!A1)"},
        {"a 3-D range ending on a quoted sheet", "=SUM(Sheet2:'my sheet'!C:C)", "(SUM 'Sheet2:My Sheet'!C:C)",
         "=SUM('Sheet2:My Sheet'!C:C)"},
        {"a quote inside a sheet name is doubled", "='it''s'!$B$2", "'It''s'!$B$2", "='It''s'!$B$2"},
        {"letters beyond ASCII need no quotes",
         "='Donn\xC3\xA9"
         "es'!A1",
         "Donn\xC3\xA9"
         "es!A1",
         "=Donn\xC3\xA9"
         "es!A1"},
        {"whole rows of another sheet", "=Sheet2!3:$5", "Sheet2!3:$5", "=Sheet2!3:$5"},
        {"a parenthesised area", "=A1:(B2)", "(: A1 (() B2))", "=A1:(B2)"},
        {"a parenthesised area after another sheet's cell", "='My Sheet'!A1:(B2:C3)", "(: 'My Sheet'!A1 (() B2:C3))",
         "='My Sheet'!A1:(B2:C3)"},
        {"a range of two sheets' cells", "=Sheet2!A1:Sheet3!B2", "(: Sheet2!A1 Sheet3!B2)", "=Sheet2!A1:Sheet3!B2"},
        {"a deleted sheet's area", "=SUM(#REF!A1:B2)", "(SUM #REF!A1:B2)", "=SUM(#REF!A1:B2)"},
        {"a union of 3-D areas", "=SUM((Sheet1:Sheet2!A1,Sheet3!B1:B2))",
         "(SUM (() (union Sheet1:Sheet2!A1 Sheet3!B1:B2)))", "=SUM((Sheet1:Sheet2!A1,Sheet3!B1:B2))"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = ParseFormula(c.text, Context());
        EXPECT_EQ(Shape(tree), c.shape);
        const std::string written = WriteFormulaText(tree);
        EXPECT_EQ(written, c.canonical);
        // Here the second parse must equal the first, because the rows that need parentheses in a
        // range are typed with them.
        EXPECT_EQ(ParseFormula(written, Context()), tree);
    }
}

// The trees are built by hand because the parser keeps typed parentheses as nodes, and so would
// not produce these groupings without them. The writer has to add parentheses wherever the plain
// text would be read in another order.
TEST(Parser, TreesWithoutTheirParenthesesWriteTheParenthesesTheirOrderNeeds)
{
    // Trees as a file's tokens give them: operators in order, no parenthesis nodes.
    const auto leaf = [](double aValue) {
        // The leaf keeps the default operand count and subtree size of Node; the sizes passed to
        // op count each leaf as one node.
        Node node;
        node.kind = NodeKind::Number;
        node.payload = aValue;
        return node;
    };
    // The size given must count the node itself and everything below it: 3 for an operator over
    // two leaves, 5 when one of its operands is such a tree. A wrong size would make the walk back
    // from the operator miss the start of an operand.
    const auto op = [](NodeKind aKind, Operator anOperator, std::uint16_t anOperands, std::uint32_t aSize) {
        Node node;
        node.kind = aKind;
        node.op = anOperator;
        node.operandCount = anOperands;
        node.subtreeSize = aSize;
        return node;
    };
    SyntaxTree sumTimesThree{{leaf(1), leaf(2), op(NodeKind::Binary, Operator::Add, 2, 3), leaf(3),
                              op(NodeKind::Binary, Operator::Multiply, 2, 5)}};
    EXPECT_EQ(WriteFormulaText(sumTimesThree), "=(1+2)*3");
    // Stored as 1 2 3 - -, so the second subtraction takes the first as its right operand. Without
    // parentheses the text would be 1-2-3 = -4 instead of 1-(2-3) = 2.
    SyntaxTree rightNested{{leaf(1), leaf(2), leaf(3), op(NodeKind::Binary, Operator::Subtract, 2, 3),
                            op(NodeKind::Binary, Operator::Subtract, 2, 5)}};
    EXPECT_EQ(WriteFormulaText(rightNested), "=1-(2-3)");
    // The negation stands over the whole power. Written as -2^2 it would read back as (-2)^2 = 4,
    // not -4.
    SyntaxTree negatedPower{
        {leaf(2), leaf(2), op(NodeKind::Binary, Operator::Power, 2, 3), op(NodeKind::Unary, Operator::Negate, 1, 4)}};
    EXPECT_EQ(WriteFormulaText(negatedPower), "=-(2^2)");

    // Sheet2!A1 ranged with a cell of the formula's own sheet keeps the two sheets apart.
    Node left;
    left.kind = NodeKind::Reference;
    // Positions count from zero, so {0, 0} is A1 and {1, 1} below is B2; a single cell has the
    // same position for both corners.
    left.payload = Reference{ReferenceShape::Cell, {0, 0}, {0, 0}, {"Sheet2"}, false};
    Node right;
    right.kind = NodeKind::Reference;
    // An empty list of sheets means the sheet of the formula itself, so no sheet is written before
    // B2.
    right.payload = Reference{ReferenceShape::Cell, {1, 1}, {1, 1}, {}, false};
    SyntaxTree acrossSheets{{left, right, op(NodeKind::Binary, Operator::Range, 2, 3)}};
    const std::string text = WriteFormulaText(acrossSheets);
    EXPECT_EQ(text, "=Sheet2!A1:(B2)");
    // Reading the text back adds a parentheses node that the hand-built tree lacks, so the shape
    // is compared with its own expected string and not with acrossSheets.
    EXPECT_EQ(Shape(ParseFormula(text, Context())), "(: Sheet2!A1 (() B2))");
}

TEST(Parser, AcceptanceGivesTheCanonicalText)
{
    const AcceptedFormula accepted = AcceptFormula("=sum( a1 , 2 )", Context());
    EXPECT_EQ(accepted.text, "=SUM(A1,2)");
    // The accepted tree equals the one parsed from the canonical text, so spaces and lower case in
    // the typed text leave no trace in it.
    EXPECT_EQ(accepted.tree, ParseFormula("=SUM(A1,2)", Context()));
    // Canonical numbers may be longer than typed ones: the stored text keeps to the limit too.
    EXPECT_THROW(AcceptFormula("=1e9" + Repeated("+1e9", 1600), Context()), FormulaError);
    // The same text parses: as typed it has 4 + 6,400 = 6,404 characters. So the refusal above
    // comes from the length of the canonical text, in which each 1e9 is written longer.
    EXPECT_NO_THROW(ParseFormula("=1e9" + Repeated("+1e9", 1600), Context()));
}

} // namespace
} // namespace wbs::formula::test
