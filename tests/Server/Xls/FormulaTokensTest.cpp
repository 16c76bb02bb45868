// Formulas as tokens: the writer's tokens compared with those LibreOffice writes for the same
// formulas (its classes and jump attributes are the application's), token arrays as other writers
// store them read into trees, and texts carried through tokens and back.

#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Xls/FormulaTokens.h"

#include <gtest/gtest.h>

#include <sstream>

namespace wbs::xls::test {
namespace {

// Takes ints so that values above 0x7F can stand in a braced list without a narrowing error; each
// keeps its low eight bits. Zero bytes count too, since the string carries its own length.
std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string out;
    for (const int b : aBytes)
        out.push_back(static_cast<char>(b));
    return out;
}

// Turns bytes into two-digit hex with a space after each, so that a failed comparison prints
// tokens a person can read instead of raw control characters.
std::string Hex(std::string_view aBytes)
{
    std::ostringstream out;
    for (const char c : aBytes) {
        // The width falls back to zero after each number written, so it has to be set again for
        // every byte.
        out.width(2);
        out.fill('0');
        // Where char is signed, the cast turns 0xC0 into 0xFFFFFFC0; the mask brings it back to
        // c0.
        out << std::hex << (static_cast<unsigned>(c) & 0xFF) << ' ';
    }
    return out.str();
}

// The order matters: a sheet's place here is the index the link table holds, so the round trip
// below can look names up by it. "My Sheet" has a space and so needs quotes in a formula's text.
const std::vector<std::string> kSheets = {"Sheet1", "Other", "My Sheet"};

// Tokens refer to sheets and names by number only, so the formula is kept together with the links
// those numbers point into.
struct Written {
    WrittenFormula formula;
    FormulaLinks links;
};

// Parses the text and writes its tokens against an empty link table, which the writer fills as it
// meets sheets, names and add-in functions. Since every call starts afresh, the first sheet link
// in the tokens is always 0 and the first name 1.
Written Write(const std::string& aText)
{
    Written written;
    const formula::ParseContext parse{&kSheets};
    written.formula =
        WriteFormulaTokens(formula::ParseFormula(aText, parse), WriteContext{&kSheets, &written.links, std::nullopt});
    return written;
}

// Compares exact bytes, so a right formula with a wrong token class fails too. In =A1+10, 0x44 is
// a cell reference in value class (0x24 would be reference class), 0xC0 in the column field marks
// row and column as relative, 0x1E brings the integer 10, and 0x03 adds.
TEST(FormulaTokens, ClassesAndAttributesAreThoseTheApplicationWrites)
{
    // Each row's bytes are what LibreOffice wrote for the formula in an .xls file.
    const struct {
        const char* text;
        // Jump distances depend on the bytes after them. In =IF(B1>0,1,22) the 7 skips the integer
        // (3 bytes) and the jump behind it (4). The 10 is the 11 bytes left to the end of the
        // call, less one. CHOOSE counts from the start of its table: 8 bytes of offsets, then
        // choices of 8, 9 and 8 bytes with their jumps, hence 8, 16, 25 and 33.
        std::string tokens;
    } cases[] = {
        {"=A1+10", Bytes({0x44, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x03})},
        {"=IF(B1>0,1,22)", Bytes({0x44, 0,    0,  1, 0xC0, 0x1E, 0, 0,    0x0D, 0x19, 0x02, 7,    0, 0x1E, 1, 0,
                                  0x19, 0x08, 10, 0, 0x1E, 22,   0, 0x19, 0x08, 3,    0,    0x42, 3, 1,    0})},
        {"=IF(B1>0,1)",
         Bytes({0x44, 0, 0, 1, 0xC0, 0x1E, 0, 0, 0x0D, 0x19, 0x02, 7, 0, 0x1E, 1, 0, 0x19, 0x08, 3, 0, 0x42, 2, 1, 0})},
        {"=CHOOSE(2,\"a\",\"bb\",\"c\")",
         Bytes({0x1E, 2, 0,    0x19, 0x04, 3,    0,    8,    0,    16, 0,    25,  0,   33,   0,
                0x17, 1, 0,    'a',  0x19, 0x08, 20,   0,    0x17, 2,  0,    'b', 'b', 0x19, 0x08,
                11,   0, 0x17, 1,    0,    'c',  0x19, 0x08, 3,    0,  0x42, 4,   100, 0})},
        // A value argument inside an array argument is an array too.
        {"=SUMPRODUCT(ABS(A2:A3))", Bytes({0x65, 1, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x61, 24, 0, 0x42, 1, 0xE4, 0})},
        // INDEX gives a value at the top, a reference inside SUM; SUM of one argument is short.
        {"=INDEX(A2:B3,1,1)+SUM(INDEX(A2:B3,1,1))",
         Bytes({0x25, 1, 0, 2,    0, 0,    0xC0, 1, 0xC0, 0x1E, 1, 0, 0x1E, 1, 0,  0x42, 3,    29,   0, 0x25, 1,   0,
                2,    0, 0, 0xC0, 1, 0xC0, 0x1E, 1, 0,    0x1E, 1, 0, 0x22, 3, 29, 0,    0x19, 0x10, 0, 0,    0x03})},
        // IF passes its branches on as references.
        {"=IF(B1,A2:A3,A3)+SUM(IF(TRUE,A2:A3))",
         Bytes({0x44, 0,    0,    1,    0xC0, 0x19, 0x02, 13, 0, 0x25, 1,    0,    2,    0, 0,   0xC0,
                0,    0xC0, 0x19, 0x08, 12,   0,    0x24, 2,  0, 0,    0xC0, 0x19, 0x08, 3, 0,   0x42,
                3,    1,    0,    0x1D, 1,    0x19, 0x02, 13, 0, 0x25, 1,    0,    2,    0, 0,   0xC0,
                0,    0xC0, 0x19, 0x08, 3,    0,    0x22, 2,  1, 0,    0x19, 0x10, 0,    0, 0x03})},
        {"=RAND()", Bytes({0x19, 0x01, 0, 0, 0x41, 63, 0})},
        {"=SUM(B:B)", Bytes({0x25, 0, 0, 0xFF, 0xFF, 1, 0x40, 1, 0x40, 0x19, 0x10, 0, 0})},
        {"=SUM($3:3)", Bytes({0x25, 2, 0, 2, 0, 0, 0x00, 0xFF, 0x80, 0x19, 0x10, 0, 0})},
        {"=SUM(Other!C:D)", Bytes({0x3B, 0, 0, 0, 0, 0xFF, 0xFF, 2, 0x40, 3, 0x40, 0x19, 0x10, 0, 0})},
        {"=Other!A1*10", Bytes({0x5A, 0, 0, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x05})},
        {"=IFERROR(1/0,5)", Bytes({0x23, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 0, 0, 0x06, 0x1E, 5, 0, 0x42, 3, 0xFF, 0})},
        {"=EDATE(1,1)", Bytes({0x39, 0, 0, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 1, 0, 0x42, 3, 0xFF, 0})},
        {"=SUM({1,2;3,4})", Bytes({0x60, 0, 0, 0, 0, 0, 0, 0, 0x19, 0x10, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hex(Write(c.text).formula.tokens), Hex(c.tokens));
    }
    // The array's token is only an eight-byte placeholder; the values travel in the extra data,
    // checked here separately.
    const Written array = Write("=SUM({1,2;3,4})");
    // Columns less one (1), rows less one (1, 0), then the first value: type 0x01 and the double
    // 1.0, low byte first.
    EXPECT_EQ(Hex(array.formula.extra.substr(0, 12)), Hex(Bytes({1, 1, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));
    // Three bytes of dimensions, then four numbers of nine bytes each: a type byte and a double.
    EXPECT_EQ(array.formula.extra.size(), 3u + 4 * 9);
    const Written future = Write("=IFERROR(1/0,5)");
    // An assertion rather than an expectation, because the next lines index the first name.
    ASSERT_EQ(future.links.Names().size(), 1u);
    EXPECT_EQ(future.links.Names()[0].name, "_xlfn.IFERROR");
    EXPECT_TRUE(future.links.Names()[0].isFunction);
    // EDATE takes the other route to a function without a number of its own: an add-in name behind
    // a sheet link, not an entry among the workbook's names.
    const Written addIn = Write("=EDATE(1,1)");
    EXPECT_EQ(addIn.links.AddInNames(), std::vector<std::string>{"EDATE"});
    EXPECT_TRUE(Write("=NOW()+1").formula.isVolatile);
    EXPECT_FALSE(Write("=A1+10").formula.isVolatile);
}

TEST(FormulaTokens, WhatTheFormatCannotHoldIsRefused)
{
    // One argument here and 127 from the loop make 128.
    std::string manyArguments = "=SUM(1";
    for (int i = 1; i < 128; ++i)
        manyArguments += ",1";
    manyArguments += ")";
    // The 1 takes 3 bytes, and each +A1 adds a five-byte reference and a one-byte operator: 3 +
    // 700 * 6 = 4203 bytes of tokens.
    std::string longFormula = "=1";
    for (int i = 0; i < 700; ++i)
        longFormula += "+A1";
    for (const std::string& text : {manyArguments, longFormula}) {
        // The first 20 characters are enough to tell the two texts apart in a failure message.
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_THROW(Write(text), FormulaError);
    }
    // A sheet the workbook does not have, when the tree names one.
    const formula::SyntaxTree tree = formula::ParseFormula("=Gone!A1");
    // The tree was parsed without a sheet list, so the unknown name got through the parser; the
    // refusal must come from the writer, which looks it up in kSheets.
    FormulaLinks links;
    EXPECT_THROW(WriteFormulaTokens(tree, WriteContext{&kSheets, &links, std::nullopt}), FormulaError);
}

// The links of a file: EXTERNSHEET 0 is Other, 1 Sheet1 to My Sheet, 2 another workbook's sheet,
// 3 the add-in functions; NAME 1 is IFERROR's, 2 an undefined name, 3 a defined one, 4 a function
// of another program.
FileLinks Links()
{
    // The three per-link vectors run in parallel, indexed by EXTERNSHEET number, and must stay
    // equally long. Entries 2, 3 and 4 all lack sheet names: only the add-in names tell 3 apart,
    // and only the deleted mark tells 4.
    FileLinks links;
    links.sheetRanges = {{"Other"}, {"Sheet1", "My Sheet"}, {}, {}};
    // Tokens count these names from 1: link 3 with name 2 is _xlfn.IFNA.
    links.addInNames = {{}, {}, {}, {"EDATE", "_xlfn.IFNA", "MYADDIN"}, {}};
    links.sheetRanges.emplace_back(); // a deleted sheet
    links.deletedSheets = {false, false, false, false, true};
    // Numbered from 1 in tokens as well. The first flag marks a function, the second a name
    // without a definition.
    links.names = {
        {"_xlfn.IFERROR", true, false}, {"rate", false, true}, {"Defined", false, false}, {"myFunc", true, false}};
    return links;
}

// Reads tokens against Links() and writes the tree back as text, so that cases can be stated as
// formulas. An empty result means the reader declined the tokens, which it reports by returning no
// tree.
std::optional<std::string> Read(const std::string& aTokens, std::string_view anExtra = {}, bool aShared = false)
{
    const FileLinks links = Links();
    ReadContext context;
    context.links = &links;
    // Zero-based, like the rows in tokens. A row offset of 0xFFFF is -1 and a column offset of
    // 0xFC is -4, so from E5 they lead to row index 3 and column index 0: A4.
    context.baseRow = 4; // E5: relative offsets count from there
    context.baseColumn = 4;
    context.sharedFormula = aShared;
    const std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(aTokens, anExtra, context);
    if (!tree)
        return std::nullopt;
    return formula::WriteFormulaText(*tree);
}

// Tokens are in postfix order, so grouping follows from the order alone: 1 2 + 3 * needs
// parentheses when written as text, whether or not a parenthesis token (0x15) is present.
TEST(FormulaTokens, TokensFromOtherWritersReadAsTheFormulasTheyStandFor)
{
    const struct {
        const char* name;
        // In a column field's high byte, 0x80 makes the row relative and 0x40 the column. The
        // tAreaN case sets only 0x80, so rows 0 to 2 count from row 5 while the columns stay
        // fixed: $A5:$B7. Function numbers are low byte first: 0x33, 0x01 is 0x133, CORREL.
        std::string tokens;
        // Empty where the reader must give up on the whole formula rather than return part of it.
        std::optional<std::string> text;
    } cases[] = {
        {"order alone groups", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05}), "=(1+2)*3"},
        {"right-nested subtraction", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x04, 0x04}), "=1-(2-3)"},
        {"a parenthesis token", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x15, 0x1E, 3, 0, 0x05}), "=(1+2)*3"},
        {"a sign over a power", Bytes({0x1E, 2, 0, 0x1E, 2, 0, 0x07, 0x13}), "=-(2^2)"},
        {"a power of a sign", Bytes({0x1E, 2, 0, 0x13, 0x1E, 2, 0, 0x07}), "=-2^2"},
        {"SUM's short form after a space",
         Bytes({0x19, 0x40, 0, 1, 0x25, 0, 0, 4, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0, 0}), "=SUM(A1:B5)"},
        {"relative offsets of tRefN", Bytes({0x4C, 0xFF, 0xFF, 0xFC, 0xC0, 0x1E, 2, 0, 0x05}), "=A4*2"},
        {"absolute parts of tAreaN", Bytes({0x2D, 0, 0, 2, 0, 0x00, 0x80, 0x01, 0x80}), "=$A5:$B7"},
        {"whole columns", Bytes({0x25, 0, 0, 0xFF, 0xFF, 0, 0x40, 2, 0x40}), "=A:C"},
        {"whole rows", Bytes({0x25, 1, 0, 2, 0, 0, 0x80, 0xFF, 0x80}), "=2:3"},
        {"corners out of order", Bytes({0x25, 4, 0, 0, 0, 1, 0xC0, 0, 0xC0}), "=A1:B5"},
        {"another sheet", Bytes({0x3A, 0, 0, 1, 0, 2, 0x00}), "=Other!$C$2"},
        {"a 3-D range", Bytes({0x3B, 1, 0, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0}), "='Sheet1:My Sheet'!A1:A2"},
        {"a deleted reference", Bytes({0x2A, 0, 0, 0, 0}), "=#REF!"},
        {"a deleted reference on a sheet", Bytes({0x3C, 0, 0, 0, 0, 0, 0}), "=Other!#REF!"},
        {"cells of a deleted sheet", Bytes({0x3A, 4, 0, 1, 0, 2, 0x00}), "=#REF!$C$2"},
        {"an area of a deleted sheet", Bytes({0x3B, 4, 0, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0}), "=#REF!A1:A2"},
        {"a deleted reference on a deleted sheet", Bytes({0x3C, 4, 0, 0, 0, 0, 0}), "=#REF!"},
        {"a volatile mark", Bytes({0x19, 0x01, 0, 0, 0x41, 74, 0}), "=NOW()"},
        {"IF's jumps",
         Bytes({0x1D, 1, 0x19, 0x02, 7, 0, 0x1E, 1, 0, 0x19, 0x08, 10, 0, 0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0}),
         "=IF(TRUE,1,2)"},
        {"CHOOSE's jump table",
         Bytes({0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 8, 0, 0x1E, 7, 0, 0x1E, 8, 0, 0x42, 3, 100, 0}), "=CHOOSE(1,7,8)"},
        {"a wide text with a quote", Bytes({0x17, 3, 1, 'a', 0, 0xE9, 0, '"', 0}), "=\"a\xC3\xA9\"\"\""},
        {"functions the old table did not know", Bytes({0x24, 0, 0, 0, 0xC0, 0x24, 1, 0, 0, 0xC0, 0x41, 0x33, 0x01}),
         "=CORREL(A1,A2)"},
        {"a newer function through NAME", Bytes({0x23, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 2, 0, 0x42, 3, 0xFF, 0}),
         "=IFERROR(1,2)"},
        {"an add-in function through EXTERNNAME",
         Bytes({0x39, 3, 0, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 1, 0, 0x42, 3, 0xFF, 0}), "=EDATE(1,1)"},
        {"a newer function through EXTERNNAME",
         Bytes({0x39, 3, 0, 2, 0, 0, 0, 0x1E, 1, 0, 0x1E, 1, 0, 0x42, 3, 0xFF, 0}), "=IFNA(1,1)"},
        {"another program's function", Bytes({0x23, 4, 0, 0, 0, 0x1E, 1, 0, 0x42, 2, 0xFF, 0}), "=myFunc(1)"},
        {"another program's add-in", Bytes({0x39, 3, 0, 3, 0, 0, 0, 0x42, 1, 0xFF, 0}), "=MYADDIN()"},
        {"nested named calls", Bytes({0x23, 1, 0, 0,    0, 0x39, 3, 0,    1, 0, 0,    0, 0x1E, 1, 0,
                                      0x1E, 1, 0, 0x42, 3, 0xFF, 0, 0x1E, 0, 0, 0x42, 3, 0xFF, 0}),
         "=IFERROR(EDATE(1,1),0)"},
        {"an undefined name", Bytes({0x43, 2, 0, 0, 0, 0x1E, 1, 0, 0x03}), "=rate+1"},
        {"a memory function's subexpression",
         Bytes({0x29, 9, 0, 0x24, 0, 0, 0, 0xC0, 0x24, 1, 0, 0, 0xC0, 0x11, 0x19, 0x10, 0, 0}), "=SUM(A1:(A2))"},
        {"an intersection", Bytes({0x25, 0, 0, 2, 0, 0, 0xC0, 2, 0xC0, 0x25, 1, 0, 1, 0, 0, 0xC0, 3, 0xC0, 0x0F}),
         "=A1:C3 A2:D2"},
        // What this layer does not decode: the cell keeps its value, without a formula.
        {"a defined name", Bytes({0x23, 3, 0, 0, 0}), "=Defined"},
        {"a name number beyond the table", Bytes({0x23, 9, 0, 0, 0}), std::nullopt},
        {"another workbook's sheet", Bytes({0x3A, 2, 0, 1, 0, 2, 0}), std::nullopt},
        {"an EXTERNSHEET entry beyond the table", Bytes({0x3A, 9, 0, 1, 0, 2, 0}), std::nullopt},
        {"an unknown function number", Bytes({0x1E, 1, 0, 0x42, 1, 0xFE, 0x00}), std::nullopt},
        {"a macro command", Bytes({0x42, 0, 0x01, 0x80}), std::nullopt},
        {"a function 255 without its name", Bytes({0x1E, 1, 0, 0x42, 1, 0xFF, 0x00}), std::nullopt},
        {"a wrong argument count", Bytes({0x1E, 1, 0, 0x42, 1, 27, 0}), std::nullopt},
        {"an operator short of operands", Bytes({0x1E, 1, 0, 0x03}), std::nullopt},
        {"an operator taking a function's name", Bytes({0x23, 1, 0, 0, 0, 0x1E, 1, 0, 0x03}), std::nullopt},
        {"a range of numbers", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x11}), std::nullopt},
        {"a number cut short", Bytes({0x1F, 0, 0, 0}), std::nullopt},
        {"a number that is not finite", Bytes({0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}), std::nullopt},
        {"an unknown error code", Bytes({0x1C, 0x99}), std::nullopt},
        {"two values left over", Bytes({0x1E, 1, 0, 0x1E, 2, 0}), std::nullopt},
        {"a missing argument alone", Bytes({0x16}), std::nullopt},
        {"a table", Bytes({0x02, 0, 0, 0, 0}), std::nullopt},
        {"an array without its values", Bytes({0x60, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.tokens), c.text);
    }
}

// The values follow row by row, and their sizes differ: the text takes six bytes here, the others
// nine. A reader that stepped by a fixed size would lose its place after the text.
TEST(FormulaTokens, ArrayConstantsReadTheirValuesFromTheExtraData)
{
    const std::string tokens = Bytes({0x60, 0, 0, 0, 0, 0, 0, 0, 0x19, 0x10, 0, 0});
    std::string extra = Bytes({1, 1, 0});
    extra += Bytes({0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF}); // -1
    // Type, a 16-bit length of 2, a flag byte of 0 for one-byte characters, then the characters.
    extra += Bytes({0x02, 2, 0, 0, 'a', '"'});            // a"
    extra += Bytes({0x04, 1, 0, 0, 0, 0, 0, 0, 0});       // TRUE
    extra += Bytes({0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0});    // #N/A
    EXPECT_EQ(Read(tokens, extra), "=SUM({-1,\"a\"\"\";TRUE,#N/A})");
    // The dimensions, the number and the text take 3 + 9 + 6 = 18 bytes, so 20 bytes end inside
    // the third value.
    EXPECT_EQ(Read(tokens, extra.substr(0, 20)), std::nullopt); // the values cut short
}

TEST(FormulaTokens, SharedFormulasCountEveryRelativePartFromTheirCell)
{
    // =Other!A1*10 filled down from A1: the 3-D reference's relative parts are distances too.
    const std::string tokens = Bytes({0x5A, 0, 0, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x05});
    const FileLinks links = Links();
    ReadContext context;
    context.links = &links;
    // With this set, the relative parts of the ordinary 3-D token 0x5A are taken as distances,
    // too, not only those of the tRefN and tAreaN tokens.
    context.sharedFormula = true;
    const std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(tokens, {}, context);
    ASSERT_TRUE(tree);
    for (std::uint32_t row = 0; row < 3; ++row) {
        // Moving changes the tree in place, so each row starts from a fresh copy; otherwise the
        // shifts would add up.
        formula::SyntaxTree moved = *tree;
        MoveRelativeReferences(moved, row, 0, kMaxRows);
        EXPECT_EQ(formula::WriteFormulaText(moved), "=Other!A" + std::to_string(row + 1) + "*10");
    }
    // Distances wrap around the grid's edges, and absolute parts stay where they are.
    const std::optional<formula::SyntaxTree> above =
        ReadFormulaTokens(Bytes({0x4C, 0xFF, 0xFF, 0x00, 0x80}), {}, context);
    ASSERT_TRUE(above);
    formula::SyntaxTree fromTop = *above;
    // The row distance is -1, which from the top row lands on the last of 65536 rows. The column
    // is absolute, so moving three columns to the right still gives $A.
    MoveRelativeReferences(fromTop, 0, 3, kMaxRows);
    EXPECT_EQ(formula::WriteFormulaText(fromTop), "=$A65536");
}

// Each text goes through parser, token writer, a link table rebuilt as a file would supply it, and
// token reader. A number the writer gives out must therefore mean the same sheet or name to the
// reader.
TEST(FormulaTokens, TextsCarriedThroughTokensComeBackInTheirCanonicalForm)
{
    const std::vector<std::string> texts = {
        "=a1+10",
        "=SUM(A1:B2)*-2^2%",
        "=IF(Other!A1>1,ROUND(1.5,0),Other!$B$2:C3)",
        "=IFERROR(1/0,\"x\")",
        "=SUMIFS(A1:A9,B1:B9,\">0\",C1:C9,\"<5\")",
        "=COUNTIFS(A:A,1)+AVERAGEIF(A1:A3,\">1\")",
        "=EDATE(A1,1)+EOMONTH(A1,0)",
        "=SUM(Sheet1:'My Sheet'!A1:B2)",
        "=CHOOSE(2,A1,B1,C1)",
        "=IF(A1,,2)",
        "={1,-2.5;\"a\",TRUE}*2",
        "=(A1:B2,C3) D4",
        "=A1:B2:C3",
        "=Other!A1:(B2)",
        "=rate*2",
        "=myFunc(1,2)",
        "=NOW()-TODAY()",
        "=\"a\"\"b\"&\"\xE6\x97\xA5\"",
        "=1E+300*1.5E-07",
        "=Other!#REF!",
        "=SUM(#REF!A1:B2)*#REF!$C$3",
        "=CORREL(A1:A3,B1:B3)+FORECAST(1,A1:A3,B1:B3)+NORMDIST(1,0,1,TRUE)",
        "=MMULT(A1:B2,C1:D2)+TRANSPOSE(A1:A2)+DSUM(A1:C9,1,E1:E2)+HYPERLINK(\"x\")+DATEDIF(1,2,\"d\")",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const formula::ParseContext parse{&kSheets};
        const formula::SyntaxTree tree = formula::ParseFormula(text, parse);
        FormulaLinks links;
        const WrittenFormula written = WriteFormulaTokens(tree, WriteContext{&kSheets, &links, std::nullopt});
        // The file's links as a reader finds them.
        FileLinks fileLinks;
        // The position of a range is the number the tokens use, so every range, even one without
        // sheets, adds exactly one entry to each of the three vectors.
        for (const auto& [first, last] : links.SheetRanges()) {
            std::vector<std::string> sheets;
            // The deleted and add-in values are markers, not sheet indices, and have to be ruled
            // out before kSheets is indexed.
            const bool deleted = first == FormulaLinks::kDeletedSheet;
            fileLinks.deletedSheets.push_back(deleted);
            if (first != FormulaLinks::kAddInSheets && !deleted) {
                sheets.push_back(kSheets[first]);
                // A single sheet is listed once, a span by its two ends: Sheet1:'My Sheet' is the
                // pair 0 and 2 and gives two names.
                if (last != first)
                    sheets.push_back(kSheets[last]);
            }
            fileLinks.sheetRanges.push_back(sheets);
            fileLinks.addInNames.push_back(first == FormulaLinks::kAddInSheets ? links.AddInNames()
                                                                               : std::vector<std::string>());
        }
        // Keeps the writer's order, as tokens refer to names by position. Names that are not
        // functions, such as rate, are passed on as undefined, so they come back as plain names.
        for (const FormulaLinks::DefinedName& name : links.Names())
            fileLinks.names.push_back(FileName{name.name, name.isFunction, !name.isFunction});
        ReadContext context;
        context.links = &fileLinks;
        // The extra data must go along with the tokens, or the formula with an array constant
        // would not read.
        const std::optional<formula::SyntaxTree> read = ReadFormulaTokens(written.tokens, written.extra, context);
        ASSERT_TRUE(read);
        // The original tree is written out as well, because the input need not be in canonical
        // form: =a1+10 has a lower-case reference.
        EXPECT_EQ(formula::WriteFormulaText(*read), formula::WriteFormulaText(tree));
    }
}

} // namespace
} // namespace wbs::xls::test
