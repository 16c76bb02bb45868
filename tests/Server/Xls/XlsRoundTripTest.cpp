// Workbooks written by WriteXls and read back by ReadXls keep every part of their content.

#include "Server/Workbook/BuiltInNumberFormats.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wbs::test {
namespace {

using test::Constant;
using test::Formula;
using test::OneSheet;

// Goes through the bytes of a whole file in memory. A FileError from either side is not caught, so
// it fails the test that called.
WorkbookData RoundTrip(const WorkbookData& aWorkbook) { return ReadXls(WriteXls(aWorkbook)); }

TEST(XlsRoundTrip, ValuesOfEveryKindSurviveExactly)
{
    // The whole numbers around 536870912 (2 to the power 29) straddle the range of the 30-bit
    // signed integers that BIFF can pack into a short number: 536870911 and -536870912 fit,
    // 536870912 does not. 0.1, 1.25 and 12.34 are hundredths, which have a packed form too, while
    // 1.0 / 3.0 needs all its bits. The strings cover the empty one, 8-bit characters, 16-bit
    // characters and an emoji that takes two 16-bit units.
    const std::vector<CellValue> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        10.0,
        0.1,
        1.0 / 3.0,
        123456789.0,
        536870911.0,
        536870912.0,
        -536870912.0,
        1e300,
        -1e-300,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        1.25,
        12.34,
        std::string(),
        std::string("text"),
        std::string("h\xC3\xA9llo"),
        std::string("\xE6\x97\xA5\xE6\x9C\xAC"),
        std::string("emoji \xF0\x9F\x98\x80"),
        true,
        false,
        CellError::Null,
        CellError::Div0,
        CellError::Value,
        CellError::Ref,
        CellError::Name,
        CellError::Num,
        CellError::NA,
        std::monostate{},
    };
    std::map<CellAddress, Cell> cells;
    // Each value gets a row of its own and the columns go round A, B, C, so cells next to each
    // other in the file do not form one unbroken column.
    for (std::uint32_t i = 0; i < values.size(); ++i)
        cells[{i, i % 3}] = Constant(values[i]);
    // The last value is the empty one: with 32 values it sits in row index 31, column 31 % 3 = 1.
    // It has to leave the expected map, or the size check below would count a cell that is not
    // kept.
    cells.erase(CellAddress{static_cast<std::uint32_t>(values.size() - 1),
                            (static_cast<std::uint32_t>(values.size()) - 1) % 3}); // empty: not stored
    const WorkbookData back = RoundTrip(OneSheet(cells));
    ASSERT_EQ(back.sheets.size(), 1u);
    const test::CellMap backCells = test::CellsOf(back, 0);
    ASSERT_EQ(backCells.size(), cells.size());
    for (const auto& [address, cell] : cells) {
        // at() throws when the address is missing, so a cell that came back in another place fails
        // the test too.
        const Cell& read = backCells.at(address);
        EXPECT_EQ(read, cell) << "row " << address.row;
        // -0.0 compares equal to 0.0, so the comparison above cannot notice a lost sign; the sign
        // bit is compared separately.
        if (const auto* number = std::get_if<double>(&cell.value)) {
            EXPECT_EQ(std::signbit(*number), std::signbit(std::get<double>(read.value))) << "row " << address.row;
        }
    }
}

// Formula text is stored as tokens and rebuilt on reading, so equal text shows that operators,
// parentheses, references and quoting all pass both ways. The cached result is carried beside it
// and is not calculated anew.
TEST(XlsRoundTrip, FormulasKeepTheirTextAndCachedResults)
{
    struct Case {
        std::string text;
        CellValue cached;
    };
    // Several results are not what the sheet would give, as with 3.5 for =SUM(A1:B2), so a reader
    // that recalculated would be noticed. Others follow Excel's rules: =2^3^2 groups from the
    // left, (2^3)^2 = 64, and in =-A1^2 the minus binds first, so 10 gives 100. The parentheses of
    // =1-(2-3) must be kept as written. Results of each type are included: number, string, empty
    // string, boolean and error.
    const std::vector<Case> cases = {
        {"=A1+10", 20.0},
        {"=SUM(A1:B2)", 3.5},
        {"=$A$1*B$2-$C3", -4.0},
        {"=-A1^2", 100.0},
        {"=(1+2)*3", 9.0},
        {"=2^3^2", 64.0},
        {"=1-(2-3)", 2.0},
        {"=50%", 0.5},
        {"=A1&\" and \"&\"say \"\"hi\"\"\"", std::string("10 and say \"hi\"")},
        {"=A1>=10", true},
        {"=A1<>B1", false},
        {"=1/0", CellError::Div0},
        {"=IF(A1>5,\"big\",\"small\")", std::string("big")},
        {"=IF(A1,,3)", 0.0},
        {"=AND(TRUE,NOT(FALSE),OR(A1=1,A2<2))", true},
        {"=ROUND(AVERAGE(A1:A3),2)+MIN(1,2,3)+MAX(A1:C3)+COUNT(A:A)", 1.5},
        {"=SQRT(ABS(-16))+LEN(CONCATENATE(\"ab\",\"c\"))", 7.0},
        {"=PI()", 3.141592653589793},
        {"=TRUE", true},
        {"=#N/A", CellError::NA},
        {"=Data!A1+'My Sheet'!$B$2", 5.0},
        {"=SUM('Data:My Sheet'!A1:B2)", 5.0},
        {"=SUM(Main:Data!C1)", 5.0},
        {"=SUM(1:3)", 6.0},
        {"=1.5E+20*2.25", 3.375e20},
        {"=\"\"", std::string()},
        {"=\"caf\xC3\xA9 \xE6\x97\xA5\"", std::string("caf\xC3\xA9 \xE6\x97\xA5")},
        {"=NOW()", 44000.5},
        {"=VLOOKUP(A1,B1:C9,2,FALSE)", std::string("found")},
        // Functions outside the built-in table travel as calls of their names; names without a
        // definition (a cell beyond the grid reads as one) as names.
        {"=IFERROR(1/0,SUMIFS(A1:A9,B1:B9,\">1\"))+IFERROR(2,3)", 5.0},
        {"=MYFUNCTION()", CellError::Name},
        {"=EDATE(A1,1)+RANDBETWEEN(1,2)", 40000.0},
        {"=somename+IV65537", CellError::Name},
    };
    WorkbookData workbook;
    test::SheetSpec main;
    main.name = "Main";
    // Case i goes to row i of column E, and the loop after the round trip reads the same
    // addresses.
    for (std::uint32_t i = 0; i < cases.size(); ++i)
        main.cells[{i, 4}] = Formula(cases[i].text, cases[i].cached);
    test::Add(workbook, main);
    // Both sheets must exist before writing, since a reference to an unknown sheet is refused.
    // Their order matters as well: Main, Data, My Sheet makes Main:Data and 'Data:My Sheet' spans
    // of neighbouring sheets.
    workbook.AddSheet("Data");
    workbook.AddSheet("My Sheet");
    const WorkbookData back = RoundTrip(workbook);
    for (std::uint32_t i = 0; i < cases.size(); ++i) {
        const Cell read = back.CellAt(0, {i, 4});
        EXPECT_EQ(read.formula, cases[i].text);
        EXPECT_EQ(read.value, cases[i].cached) << cases[i].text;
    }
}

// The text returned is built from the stored tokens, so spacing, letter case and the way a number
// was typed are lost, and what comes back is the standard spelling.
TEST(XlsRoundTrip, FormulaTextIsNormalisedTheWayExcelShowsIt)
{
    // Function names, references and TRUE return in capitals, whereas data!a1 takes the spelling
    // of the sheet's own name, Data. Numbers are stored by value, so 1e3 returns as 1000.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"= a1 + 10", "=A1+10"}, {"=sum( a1:b2 )", "=SUM(A1:B2)"},
        {"=true", "=TRUE"},      {"=data!a1", "=Data!A1"},
        {"=1e3", "=1000"},       {"=0.50", "=0.5"},
    };
    std::map<CellAddress, Cell> cells;
    for (std::uint32_t i = 0; i < cases.size(); ++i)
        cells[{i, 0}] = Formula(cases[i].first, 1.0);
    WorkbookData workbook = OneSheet(cells);
    // Needed by the =data!a1 case, which could not be written without a sheet of that name.
    workbook.AddSheet("Data");
    const WorkbookData back = RoundTrip(workbook);
    for (std::uint32_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(back.CellAt(0, {i, 0}).formula, cases[i].second);
}

TEST(XlsRoundTrip, FormulasThatCannotBeStoredAreRefusedNamingTheCell)
{
    // The first case shows that an empty argument is accepted: the error comes only from the + at
    // the end. The string of 256 characters is one over the limit of 255, and 300 nested
    // parentheses go well past 64 levels.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=SUM(1,)+", "ends where a value is expected"},
        {"=SUM(1", "closing parenthesis"},
        {"=ROUND(1)", "takes 2 arguments, not 1"},
        {"=Nowhere!A1", "the sheet Nowhere does not exist"},
        {"=A1+", "ends where a value is expected"},
        {"=\"" + std::string(256, 'x') + "\"", "at most 255 characters"},
        {"=1+@", "the character @"},
        {"=" + std::string(300, '(') + "1" + std::string(300, ')'), "64 levels"},
        // Accepted formulas beyond what the format stores.
        {"=SUM(1" +
             [] {
                 // Adds 127 arguments to the first one, so SUM is called with 128.
                 std::string more;
                 for (int i = 0; i < 127; ++i)
                     more += ",1";
                 return more;
             }() +
             ")",
         "more arguments than the format stores"},
        {"=1" +
             [] {
                 // Adds 700 terms. In BIFF8 a cell reference takes five bytes and the plus one, so
                 // the tokens come to about 4200 bytes although the formula itself is simple.
                 std::string more;
                 for (int i = 0; i < 700; ++i)
                     more += "+A1";
                 return more;
             }(),
         "too long for the Excel 97-2003 format"},
    };
    for (const auto& [text, reason] : cases) {
        // The workbook is built outside the try block, so it must accept the text as it is; the
        // refusal has to come from WriteXls. Row 2, column 1 is the B3 expected in the message.
        const WorkbookData workbook = OneSheet({{{2, 1}, Formula(text, 0.0)}});
        try {
            WriteXls(workbook);
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << text << " was written";
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Sheet1!B3"), std::string::npos) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
}

// Compares whole lists and maps, so an extra font, format, width or height made up by the writer
// or reader fails as surely as a lost one.
TEST(XlsRoundTrip, FontsFillsWidthsAndHeightsSurvive)
{
    WorkbookData workbook;
    workbook.fonts.push_back(Font{"Courier New", 14.0, true, false, 0x0000FF});
    workbook.fonts.push_back(Font{"Times New Roman", 8.5, false, true, 0x123456});
    workbook.fonts.push_back(Font{"Arial", 10.0, true, true, 0xFF0000});
    workbook.fonts.push_back(Font{"DejaVu Sans \xC3\xA9", 409.0, false, false, 0xFFFFFF});
    // The first member is a font index. Index 0 is the font a new workbook already has, so the
    // four fonts added above are 1 to 4. Here the fill is off; the last format has a black fill
    // on, which must not be confused with no fill.
    workbook.formats.push_back(CellFormat{1, false, 0xFFFFFF});
    workbook.formats.push_back(CellFormat{2, true, 0xFF0000});
    workbook.formats.push_back(CellFormat{3, true, 0x00FF00});
    workbook.formats.push_back(CellFormat{4, true, 0xABCDEF});
    workbook.formats.push_back(CellFormat{0, true, 0x000000});
    test::SheetSpec sheet;
    sheet.name = "Sheet1";
    // Runs over every format, including the default at index 0, so each one is used by a cell.
    for (std::uint32_t i = 0; i < workbook.formats.size(); ++i)
        sheet.cells[{i, 0}] = Constant(static_cast<double>(i), i);
    // An empty value is normally not stored, but with a format of its own the cell has to be kept.
    sheet.cells[{9, 9}] = Constant(std::monostate{}, 2); // a formatted empty cell
    // Widths are counted in characters, here in whole numbers or sevenths such as 59/7, about
    // 8.43. They are compared as exact doubles, so the reader must arrive at the same seventh and
    // not at a value near it. 0 and 255 are the ends of the range the writer accepts.
    const std::vector<double> widths = {200.0, 59.0 / 7.0, 0.0, 255.0, 1.0 / 7.0, 10.0, 64.0 / 7.0};
    // Only every third column gets a width, so a width that spread to its neighbours would show up
    // as extra entries.
    for (std::uint32_t i = 0; i < widths.size(); ++i)
        sheet.columnWidths[i * 3] = widths[i];
    // 0 and 409.5 are the ends of the accepted range; the others are multiples of 0.75 points.
    const std::vector<double> heights = {60.0, 12.75, 0.0, 409.5, 0.75, 15.0};
    // Rows 100 to 500 hold no cells, so their heights must be written for the rows' own sake.
    for (std::uint32_t i = 0; i < heights.size(); ++i)
        sheet.rowHeights[i * 100] = heights[i];
    // The last row of the grid, index 65535 of 65536 rows.
    sheet.rowHeights[65535] = 30.0;
    test::Add(workbook, sheet);

    const WorkbookData back = RoundTrip(workbook);
    EXPECT_EQ(back.fonts, workbook.fonts);
    EXPECT_EQ(back.formats, workbook.formats);
    EXPECT_EQ(test::CellsOf(back, 0), sheet.cells);
    EXPECT_EQ(back.sheets[0].columnWidths, sheet.columnWidths);
    EXPECT_EQ(back.sheets[0].rowHeights, sheet.rowHeights);
}

TEST(XlsRoundTrip, ManySheetsWithUnicodeNamesKeepTheirOrderAndContent)
{
    WorkbookData workbook;
    for (int i = 0; i < 40; ++i) {
        test::SheetSpec sheet;
        sheet.name = (i % 2 ? "Feuille \xC3\xA9t\xC3\xA9 " : "Sheet") + std::to_string(i);
        // Sheet i has its number in row i, so sheets whose contents were exchanged could not
        // compare equal.
        sheet.cells[{static_cast<std::uint32_t>(i), 0}] = Constant(static_cast<double>(i));
        // Column index 255 is IV, the last one the format has.
        sheet.cells[{0, 255}] = Constant(std::string("last column of ") + sheet.name);
        test::Add(workbook, sheet);
    }
    // The names are changed after the cells were filled, so the texts in column IV still carry the
    // old ones. That does no harm, because the sheets are compared with this workbook and not with
    // the names.
    workbook.sheets[5].name = std::string(31, 'z');                 // the longest name allowed
    workbook.sheets[7].name = "\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82 7"; // Cyrillic: 16-bit characters
    const WorkbookData back = RoundTrip(workbook);
    ASSERT_EQ(back.sheets.size(), workbook.sheets.size());
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        EXPECT_EQ(back.sheets[i].name, workbook.sheets[i].name);
        EXPECT_EQ(test::CellsOf(back, static_cast<std::uint32_t>(i)),
                  test::CellsOf(workbook, static_cast<std::uint32_t>(i)));
    }
}

TEST(XlsRoundTrip, LongAndWideStringsCrossRecordBoundaries)
{
    // Shared strings continue in CONTINUE records beyond 8224 bytes; a string that crosses the
    // boundary must come back whole, in 8-bit and in 16-bit form, and as a formula result.
    std::string wide;
    // 9000 characters are 18000 bytes in 16-bit form, more than two records of 8224 bytes, so this
    // string alone crosses at least two boundaries.
    for (int i = 0; i < 9000; ++i)
        wide += "\xE2\x82\xAC"; // euro signs: 16-bit characters
    // 32767 is the longest text the writer accepts. 8213 and 8214 lie just under the size of a
    // record. The last text has 6 + 8200 + 10 characters: the 30 bytes taken from the wide string
    // are ten whole euro signs of three bytes, so none is cut.
    const std::vector<std::string> texts = {
        std::string(32767, 'a'), wide,
        std::string(8213, 'b'),  std::string(8214, 'c'),
        std::string(5, 'd'),     "mixed " + std::string(8200, 'e') + wide.substr(0, 30),
    };
    std::map<CellAddress, Cell> cells;
    for (std::uint32_t i = 0; i < texts.size(); ++i)
        cells[{i, 0}] = Constant(texts[i]);
    // 3000 different short strings, each of up to 28 bytes with its header, fill about ten more
    // records, so boundaries also fall among short strings and not only inside long ones.
    for (std::uint32_t i = 0; i < 3000; ++i)
        cells[{i, 1}] = Constant("filler string number " + std::to_string(i));
    // The result of a formula is kept beside the formula and not in the shared string table, so
    // these two long texts test a separate path.
    cells[{0, 2}] = Formula("=A1", texts[0]);
    cells[{1, 2}] = Formula("=A2", texts[1]);
    const WorkbookData back = RoundTrip(OneSheet(cells));
    EXPECT_EQ(test::CellsOf(back, 0), cells);
}

// The format has a palette of 56 colours of the user's choice. The test uses 100: the first 56
// must return unchanged, the other 44 as the nearest of those.
TEST(XlsRoundTrip, FiftySixColoursSurviveExactlyAndMoreMapToTheNearest)
{
    WorkbookData workbook;
    test::SheetSpec sheet;
    sheet.name = "Colours";
    std::vector<std::uint32_t> colours;
    // The multiplier is odd, so the lower 24 bits differ for every i and the 100 colours are
    // distinct. They start 0x000000, 0x9E3779, 0x3C6EF2.
    for (std::uint32_t i = 0; i < 100; ++i)
        colours.push_back((i * 0x9E3779u) & 0xFFFFFF);
    for (std::uint32_t i = 0; i < colours.size(); ++i) {
        workbook.formats.push_back(CellFormat{0, true, colours[i]});
        // Format 0 is the workbook's default, so colour i belongs to format i + 1.
        sheet.cells[{i, 0}] = Constant(static_cast<double>(i), i + 1);
    }
    test::Add(workbook, sheet);
    const WorkbookData back = RoundTrip(workbook);
    std::vector<std::uint32_t> readColours;
    // The colour is looked up through the cell's format index as read back, so the test does not
    // depend on the formats keeping their numbers.
    for (std::uint32_t i = 0; i < colours.size(); ++i)
        readColours.push_back(back.formats[back.CellAt(0, {i, 0}).format].interiorColor);
    for (std::uint32_t i = 0; i < 56; ++i)
        EXPECT_EQ(readColours[i], colours[i]) << i;
    // The sum of the squared differences of the three colour channels. The casts to int matter: as
    // unsigned values a negative difference would wrap. The largest total, 3 * 255 * 255 = 195075,
    // fits an int.
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int total = 0;
        for (int s = 0; s < 24; s += 8)
            total += (static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) *
                     (static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
        return total;
    };
    for (std::uint32_t i = 56; i < colours.size(); ++i) {
        // The colour shown is one of the palette's and no palette colour is nearer.
        const std::uint32_t shown = readColours[i];
        // The first 56 colours read serve as the palette, which the loop above has compared with
        // the colours asked for.
        EXPECT_NE(std::find(readColours.begin(), readColours.begin() + 56, shown), readColours.begin() + 56) << i;
        // Ties are allowed, so the writer may choose either of two colours that are equally near.
        for (std::uint32_t j = 0; j < 56; ++j)
            EXPECT_LE(distance(shown, colours[i]), distance(readColours[j], colours[i])) << i;
    }
}

TEST(XlsRoundTrip, ContentTheFormatCannotHoldIsRefused)
{
    struct Case {
        const char* what;
        WorkbookData workbook;
        std::string reason;
    };
    // Each case starts from a workbook that can be written, Sheet1 with 1.0 in A1, and spoils one
    // thing. The changes run while the list is built, outside the try block below, so the workbook
    // must take them and only WriteXls may refuse.
    auto with = [](auto aChange) {
        WorkbookData workbook = OneSheet({{{0, 0}, Constant(1.0)}});
        aChange(workbook);
        return workbook;
    };
    // Many values sit just past a limit that another test writes successfully: 32 characters in a
    // name after 31, 32768 in a text after 32767, width 256 after 255, height 410 after 409.5.
    // SHEET1 clashes with Sheet1 because sheet names are compared without regard to case.
    const std::vector<Case> cases = {
        {"no sheets", with([](WorkbookData& w) { w.sheets.clear(); }), "at least one sheet"},
        {"empty sheet name", with([](WorkbookData& w) { w.sheets[0].name = ""; }), "1 to 31 characters"},
        {"long sheet name", with([](WorkbookData& w) { w.sheets[0].name = std::string(32, 'x'); }),
         "1 to 31 characters"},
        {"bad character", with([](WorkbookData& w) { w.sheets[0].name = "a/b"; }), "may not hold"},
        {"duplicate names", with([](WorkbookData& w) { w.AddSheet("SHEET1"); }), "two sheets"},
        // The store turns such a number into #NUM! (NonFiniteNumbersTest); a result assigned to a
        // formula afterwards, as a calculation stores one, still meets the writer's check.
        {"infinite number", with([](WorkbookData& w) {
             // SetFormula returns the index of the formula, through which its result is assigned
             // directly. Row 1, column 0 is the A2 named in the message.
             w.formulas[w.SetFormula(0, {1, 0}, "=1")].result = std::numeric_limits<double>::infinity();
         }),
         "Sheet1!A2 is not finite"},
        {"NaN", with([](WorkbookData& w) {
             w.formulas[w.SetFormula(0, {1, 0}, "=1")].result = std::nan("");
         }),
         "not finite"},
        {"string too long", with([](WorkbookData& w) {
             w.SetCell(0, {0, 1}, Constant(std::string(32768, 'x')));
         }),
         "Sheet1!B1 is longer than 32767"},
        {"invalid UTF-8", with([](WorkbookData& w) {
             // 0xC3 opens a two-byte character, but the parenthesis after it cannot be its second
             // byte.
             w.SetCell(0, {0, 1}, Constant(std::string("\xC3(")));
         }),
         "not valid UTF-8"},
        {"unknown format", with([](WorkbookData& w) {
             w.SetFormat(0, {0, 0}, 7);
         }),
         "cell format that does not exist"},
        {"unknown font", with([](WorkbookData& w) {
             // No cell uses this format, yet it is refused, so the writer checks the whole list
             // and not just the formats in use.
             w.formats.push_back(CellFormat{3, false, 0});
         }),
         "font that does not exist"},
        {"font size", with([](WorkbookData& w) { w.fonts[0].sizePoints = 0; }), "between 1 and 409"},
        {"colour", with([](WorkbookData& w) { w.fonts[0].color = 0x1000000; }), "not an RGB colour"},
        {"column width", with([](WorkbookData& w) { w.sheets[0].columnWidths[0] = 256; }), "between 0 and 255"},
        {"row height", with([](WorkbookData& w) { w.sheets[0].rowHeights[0] = 410; }), "between 0 and 409.5"},
    };
    for (const Case& c : cases) {
        try {
            WriteXls(c.workbook);
            ADD_FAILURE() << c.what << ": written";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// A formula the reader cannot turn back into text must not cost the cell its content: the cached
// result stays and the cell becomes a constant.
TEST(XlsRoundTrip, FormulaCellsWithTokensNotDecodedKeepTheirValue)
{
    // "=1+2" written, then its seven token bytes turned into a reference to a defined name.
    std::string file = WriteXls(test::OneSheet({{{0, 0}, test::Formula("=1+2", 3.0)}, {{1, 0}, test::Constant(4.0)}}));
    // The integer 1, the integer 2 and the addition: three bytes for each number and one for the
    // operator.
    const std::string tokens("\x1E\x01\x00\x1E\x02\x00\x03", 7);
    const std::size_t at = file.find(tokens);
    ASSERT_NE(at, std::string::npos);
    // The replacement is also seven bytes long, so the record and token lengths stored before it
    // stay true and only the meaning of the tokens changes.
    file.replace(at, tokens.size(), std::string("\x23\x01\x00\x00\x00\x16\x03", 7));
    const WorkbookData back = ReadXls(file);
    // Equality with a constant also requires that no formula text is left on the cell.
    EXPECT_EQ(back.CellAt(0, {0, 0}), test::Constant(3.0));
    // The next cell shows that the reader went on at the right place after the tokens it did not
    // decode.
    EXPECT_EQ(back.CellAt(0, {1, 0}), test::Constant(4.0));
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// The built-in currency and accounting formats, given in either spelling (the application's,
// with quotes and backslashes, or the plain one other programs use), are stored by their numbers
// and read back in the application's spelling, as the .xlsx reader and the object model give them.
TEST(XlsRoundTrip, BuiltInNumberFormatsOfEitherSpellingAreStoredByTheirNumbers)
{
    // The second member is the number of the built-in format, with 0 marking a code that has none.
    // The code for 8 has the quotes but not the backslashes, so a spelling between the two is
    // recognised as well.
    const std::vector<std::pair<std::string, std::uint32_t>> codes = {
        {"$#,##0_);($#,##0)", 5},
        {"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", 8},
        {"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", 44},
        {"0.000", 0}, // not built in: a FORMAT record of its own
    };
    WorkbookData workbook = test::OneSheet({});
    for (std::uint32_t i = 0; i < codes.size(); ++i) {
        CellFormat format;
        format.numberFormat = codes[i].first;
        workbook.formats.push_back(format);
        // Format 0 is the default, so code i is used by the cell in row i through format i + 1.
        workbook.SetCell(0, {i, 0}, Constant(1.5, i + 1));
    }
    const WorkbookData back = ReadXls(WriteXls(workbook));
    for (std::uint32_t i = 0; i < codes.size(); ++i) {
        const std::string& read = back.formats.at(back.CellAt(0, {i, 0}).format).numberFormat;
        if (codes[i].second == 0) {
            EXPECT_EQ(read, codes[i].first);
        } else {
            // The code read is compared with the table's spelling and not with the one given,
            // since the two may differ for the same number.
            EXPECT_EQ(read, std::string(*BuiltInNumberFormat(codes[i].second))) << codes[i].first;
            EXPECT_EQ(BuiltInNumberFormatId(codes[i].first), codes[i].second) << codes[i].first;
        }
    }
    // The loop compares the reader with the table only, so an error in the table itself would go
    // unnoticed there. This fixes one entry letter by letter.
    EXPECT_EQ(std::string(*BuiltInNumberFormat(44)),
              "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
}

} // namespace
} // namespace wbs::test
