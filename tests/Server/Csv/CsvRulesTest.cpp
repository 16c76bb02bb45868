// Delimited text as the application reads and writes it: one named row per rule of splitting,
// converting and quoting, then the readers' and writers' encodings and round trips.

#include "Server/Csv/CsvReader.h"
#include "Server/Csv/CsvWriter.h"
#include "Server/Csv/DelimitedText.h"
#include "Server/Csv/FieldConversion.h"
#include "Server/Csv/TextEncoding.h"
#include "Server/Workbook/CellText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wbs::csv::test {
namespace {

// One row: a text, its separator, and the fields the splitter is expected to report, in the order
// it reports them.
struct SplitCase {
    const char* name;
    std::string text;
    char separator;
    std::vector<std::string> fields; // "row,column=text" of each field given
};

// Collects what the splitter hands to its callback. The place is written in front of each field,
// so a field that is not reported shows as a gap in the columns: ",,x" gives only "0,2=x". The
// view is copied into a string of its own, as the list outlives the callback.
std::vector<std::string> Split(const std::string& aText, char aSeparator)
{
    std::vector<std::string> fields;
    SplitDelimitedText(aText, aSeparator, [&](std::uint32_t aRow, std::uint32_t aColumn, std::string_view aField) {
        fields.push_back(std::to_string(aRow) + "," + std::to_string(aColumn) + "=" + std::string(aField));
    });
    return fields;
}

TEST(DelimitedText, SplitsAsTheApplicationDoes)
{
    // A quote opens a quoted field only at the field's start; later in a plain field it is a
    // character like others. Inside quotes a pair stands for one quote, so four quotes in a row
    // are an opening one, a pair and a closing one, which leaves a single quote. Text after the
    // closing quote joins the field. An empty line reports nothing but still takes a row, so in
    // ",,x", an empty line and ",y", the y is at row 2.
    const std::vector<SplitCase> cases = {
        {"plain fields and CR LF lines", "a,b\r\nc,d\r\n", ',', {"0,0=a", "0,1=b", "1,0=c", "1,1=d"}},
        {"LF and lone CR lines", "a\nb\rc", ',', {"0,0=a", "1,0=b", "2,0=c"}},
        {"quoted fields then CR LF", "\"x\",\"y\"\r\n1,2\r\n", ',', {"0,0=x", "0,1=y", "1,0=1", "1,1=2"}},
        {"separators and line ends inside quotes", "\"a,b\",\"c\r\nd\"\n", ',', {"0,0=a,b", "0,1=c\r\nd"}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", ',', {"0,0=say \"hi\"", "0,1=\""}},
        {"text after the closing quote", "\"ab\"c,d\n", ',', {"0,0=abc", "0,1=d"}},
        {"a quote inside a plain field", "ab\"c,d\n", ',', {"0,0=ab\"c", "0,1=d"}},
        {"a quote never closed runs to the end", "\"open,\nrest", ',', {"0,0=open,\nrest"}},
        {"empty fields are skipped, places kept", ",,x\n\n,y\n", ',', {"0,2=x", "2,1=y"}},
        {"an empty quoted field", "\"\",z\n", ',', {"0,1=z"}},
        {"tabs in a text file, commas kept", "a,b\tc\n", '\t', {"0,0=a,b", "0,1=c"}},
        {"spaces are part of the field", " a , b \n", ',', {"0,0= a ", "0,1= b "}},
    };
    for (const SplitCase& test : cases)
        EXPECT_EQ(Split(test.text, test.separator), test.fields) << test.name;
}

// What one field turns into. An empty formula or number format means that the field gives none,
// and a formula's value is monostate, as nothing has been calculated yet.
struct ConversionCase {
    const char* name;
    const char* field;
    CellValue value;
    std::string formula;
    std::string numberFormat;
};

TEST(FieldConversion, ConvertsFieldsAsTheApplicationOpensThem)
{
    // Dates become day numbers and times fractions of a day: 13:30 is 13.5 / 24 = 0.5625, and
    // 25:30 is above 1, so its format needs [h] to show more than 23 hours. Commas must part
    // groups of three, so "12,34" stays text. Two-digit years fall into either century: 24 is 2024
    // but 99 is 1999. The format follows how the field was written, except that an ISO date gets
    // the same m/d/yyyy as a US one. What fits no rule keeps its text with the spaces.
    const std::vector<ConversionCase> cases = {
        {"integer", "12", 12.0, "", ""},
        {"leading zeros are dropped", "007", 7.0, "", ""},
        {"spaces around a number", " -1.5 ", -1.5, "", ""},
        {"exponent", "1.5E3", 1500.0, "", "0.00E+00"},
        {"thousands separators", "1,234", 1234.0, "", "#,##0"},
        {"thousands with decimals", "1,234.5", 1234.5, "", "#,##0.00"},
        {"misplaced comma stays text", "12,34", std::string("12,34"), "", ""},
        {"percent", "50%", 0.5, "", "0%"},
        {"percent with decimals", "12.5%", 0.125, "", "0.00%"},
        {"dollars", "$1,234.50", 1234.5, "", "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
        {"negative dollars", "-$12", -12.0, "", "\"$\"#,##0_);(\"$\"#,##0)"},
        {"15 significant digits", "12345678901234567890", 1.23456789012346e19, "", ""},
        {"ISO date", "2024-01-15", 45306.0, "", "m/d/yyyy"},
        {"US date", "1/15/2024", 45306.0, "", "m/d/yyyy"},
        {"two-digit year of this century", "1/15/24", 45306.0, "", "m/d/yyyy"},
        {"two-digit year of the last", "3/1/99", 36220.0, "", "m/d/yyyy"},
        {"day and month name", "15-Jan-2024", 45306.0, "", "d-mmm-yy"},
        {"day that does not exist", "2/30/2024", std::string("2/30/2024"), "", ""},
        {"date before the system's first day", "12/31/1899", std::string("12/31/1899"), "", ""},
        {"date and time", "1/15/2024 13:30", 45306.5625, "", "m/d/yyyy h:mm"},
        {"time", "13:30", 0.5625, "", "h:mm"},
        {"time with seconds", "13:30:15", (13 * 3600 + 30 * 60 + 15) / 86400.0, "", "h:mm:ss"},
        {"twelve-hour time", "1:30 PM", 0.5625, "", "h:mm AM/PM"},
        {"midnight in twelve hours", "12:00 AM", 0.0, "", "h:mm AM/PM"},
        {"more than a day of hours", "25:30", 25.5 / 24, "", "[h]:mm:ss"},
        {"minutes past 59 stay text", "1:75", std::string("1:75"), "", ""},
        {"TRUE in any case", "true", true, "", ""},
        {"FALSE", "FALSE", false, "", ""},
        {"error literal", "#N/A", CellError::NA, "", ""},
        {"formula", "=A1+1", std::monostate{}, "=A1+1", ""},
        {"text", "hello", std::string("hello"), "", ""},
        {"apostrophe kept as written", "'123", std::string("'123"), "", ""},
        {"spaces only", "   ", std::string("   "), "", ""},
        {"infinity is text", "inf", std::string("inf"), "", ""},
        {"number too large for a double", "1e400", std::string("1e400"), "", ""},
    };
    for (const ConversionCase& test : cases) {
        const ConvertedField converted = ConvertField(test.field);
        // Doubles are compared exactly, without a tolerance, so an expected value that is no short
        // decimal is written as the division that gives it.
        EXPECT_EQ(converted.value, test.value) << test.name;
        EXPECT_EQ(converted.formula, test.formula) << test.name;
        EXPECT_EQ(converted.numberFormat, test.numberFormat) << test.name;
    }
}

TEST(TextEncoding, DecodesByMarkThenByValidity)
{
    // The literals are split after a mark because a hexadecimal escape takes in as many
    // hexadecimal digits as follow, and c, a and f are such digits.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF"
                         "caf\xC3\xA9"),
              "caf\xC3\xA9");
    EXPECT_EQ(DecodeText("caf\xC3\xA9"), "caf\xC3\xA9") << "valid UTF-8 without a mark";
    // In UTF-8 the byte E9 must be followed by continuation bytes, and a space is none. The text
    // is therefore not valid UTF-8, and the whole of it is read as code page 1252.
    EXPECT_EQ(DecodeText("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC") << "code page 1252, the euro at 0x80";
    // UTF-16 text holds zero bytes, so the length is given; without it the string would end at the
    // first of them.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE"
                                     "a\0\xE9\0",
                                     6)),
              "a\xC3\xA9");
    // The units D83D and DE00 form one character, U+1F600, which takes four bytes in UTF-8.
    // Decoding the halves one by one would give two broken characters.
    EXPECT_EQ(DecodeText(std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8)), "a\xF0\x9F\x98\x80")
        << "big-endian with a surrogate pair";
    // D800 is the first half of a pair with nothing after it, so U+FFFD takes its place.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x00\xD8", 4)), "\xEF\xBF\xBD") << "a lone surrogate";
    // Five bytes: the mark, the unit for a, and one byte that is half a unit. It becomes U+FFFD
    // instead of being dropped or read past the end.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE"
                                     "a\0b",
                                     5)),
              "a\xEF\xBF\xBD")
        << "an odd length";
}

TEST(TextEncoding, EncodesAsTheApplicationWrites)
{
    // The third character does not exist in code page 1252 and becomes a question mark. This
    // encoding writes no mark.
    EXPECT_EQ(EncodeText("caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5", TextEncoding::Ansi), "caf\xE9 \x80 ?");
    EXPECT_EQ(EncodeText("a", TextEncoding::Utf8), "\xEF\xBB\xBF"
                                                   "a");
    // Little-endian, so each half of the pair has its low byte first: D83D is written as 3D D8.
    EXPECT_EQ(EncodeText("a\xF0\x9F\x98\x80", TextEncoding::Utf16Le), std::string("\xFF\xFE"
                                                                                  "a\0\x3D\xD8\x00\xDE",
                                                                                  8));
}

// Builds a workbook of one sheet. The sheet must be added before a value is set, since the values
// go to sheet 0. An address is row then column, both from zero, so {1, 3} is D2.
WorkbookData SheetOf(const std::map<CellAddress, CellValue>& aCells)
{
    WorkbookData workbook;
    workbook.AddSheet("Sheet1");
    for (const auto& [address, value] : aCells)
        workbook.SetValue(0, address, value);
    return workbook;
}

TEST(CsvWriter, WritesTheShownTextFromA1WithEveryLineAsWideAsTheWidest)
{
    // The widest row reaches column 3, so each line gets three separators, even the first, which
    // has no cells. The last value is written as the cell shows it, 1.23457E+14, and not with its
    // full digits.
    WorkbookData workbook = SheetOf({{{1, 1}, 1.5},
                                     {{1, 3}, std::string("a,b")},
                                     {{2, 0}, std::string("say \"hi\"")},
                                     {{3, 2}, std::string("two\nlines")},
                                     {{4, 0}, true},
                                     {{4, 1}, CellError::Div0},
                                     {{4, 2}, 123456789012345.0}});
    EXPECT_EQ(WriteDelimitedText(workbook, 0, kCsv), ",,,\r\n"
                                                     ",1.5,,\"a,b\"\r\n"
                                                     "\"say \"\"hi\"\"\",,,\r\n"
                                                     ",,\"two\nlines\",\r\n"
                                                     "TRUE,#DIV/0!,1.23457E+14,\r\n");
    // The first line takes five characters, three tabs and CR LF, and the next nine run up to the
    // end of a,b, where a quote would show.
    EXPECT_EQ(WriteDelimitedText(workbook, 0, kText).substr(0, 14), "\t\t\t\r\n\t1.5\t\ta,b")
        << "a comma needs no quotes in tab text";
    EXPECT_EQ(WriteDelimitedText(SheetOf({}), 0, kCsv), "") << "an empty sheet";
}

TEST(CsvWriter, ShowsCellsThroughTheGivenFormat)
{
    WorkbookData workbook = SheetOf({{{0, 0}, 45306.0}});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "m/d/yyyy"});
    // A cell refers to its format by its place in the workbook's list, and the test counts on the
    // added one being at place 1.
    workbook.SetFormat(0, {0, 0}, 1);
    // Answers the date only when it is given the cell's own format. If the writer passed another
    // one, the plain 45306 would be written and the comparison would fail.
    const ShownText shown = [](const CellValueView& aValue, const CellFormat& aFormat) {
        return aFormat.numberFormat == "m/d/yyyy" ? std::string("1/15/2024") : DisplayText(ToValue(aValue));
    };
    EXPECT_EQ(WriteDelimitedText(workbook, 0, kCsv, shown), "1/15/2024\r\n");
}

TEST(CsvReader, OpensOneSheetNamedAfterTheFileWithConvertedCellsAndFormats)
{
    // The amount is quoted to keep its comma from parting fields, yet it is still converted to a
    // number: quotes guard the splitting only and do not make a field text.
    const WorkbookData workbook =
        ReadDelimitedText("name,amount,when\r\nJos\xC3\xA9,\"1,234\",2024-01-15\r\n,=B2*2,=SUM(\r\n", ',', "sales");
    ASSERT_EQ(workbook.sheets.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].name, "sales");
    EXPECT_EQ(workbook.CellAt(0, {1, 0}).value, CellValue(std::string("Jos\xC3\xA9")));
    const Cell amount = workbook.CellAt(0, {1, 1});
    EXPECT_EQ(amount.value, CellValue(1234.0));
    EXPECT_EQ(workbook.formats[amount.format].numberFormat, "#,##0");
    const Cell when = workbook.CellAt(0, {1, 2});
    EXPECT_EQ(when.value, CellValue(45306.0));
    EXPECT_EQ(workbook.formats[when.format].numberFormat, "m/d/yyyy");
    EXPECT_EQ(workbook.CellAt(0, {2, 1}).formula, "=B2*2");
    EXPECT_EQ(workbook.CellAt(0, {2, 2}).value, CellValue(std::string("=SUM(")))
        << "a formula that does not parse stays text";
    // The formula kept as text is no loss, so nothing is reported for it.
    EXPECT_TRUE(workbook.dropped.Empty());
}

TEST(CsvReader, LeavesOutFieldsPastTheSheetAndSaysSo)
{
    // 300 commas put "far" at column 300, while the last column, IV, is 255. "near" on the next
    // line shows that reading goes on after a field was left out.
    std::string wide(300, ',');
    wide += "far\r\nnear\r\n";
    const WorkbookData workbook = ReadDelimitedText(wide, ',', "wide");
    EXPECT_EQ(workbook.CellAt(0, {1, 0}).value, CellValue(std::string("near")));
    EXPECT_EQ(workbook.sheets[0].cells.Count(), 1u);
    EXPECT_EQ(workbook.dropped.Lines(), std::vector<std::string>{"dropped cells past row 65536 or column IV"});
}

TEST(CsvReader, ReadsBackWhatTheWriterWroteInEveryEncoding)
{
    // Each value tries one thing: a letter outside ASCII that code page 1252 also has, quotes with
    // a comma, a number, a line end inside a field, and a Boolean that must not come back as text.
    const WorkbookData original = SheetOf({{{0, 0}, std::string("h\xC3\xA9llo, \"w\"")},
                                           {{0, 1}, 2.5},
                                           {{1, 0}, std::string("line\r\nbreak")},
                                           {{1, 1}, false}});
    for (const TextFileKind kind : {kCsv, kCsvUtf8, kText, kUnicodeText}) {
        const WorkbookData read = ReadDelimitedText(WriteDelimitedText(original, 0, kind), kind.separator, "back");
        // Named cells are compared and not whole workbooks, since the sheet's name differs.
        for (const CellAddress cell : {CellAddress{0, 0}, CellAddress{0, 1}, CellAddress{1, 0}, CellAddress{1, 1}})
            EXPECT_EQ(read.CellAt(0, cell).value, original.CellAt(0, cell).value)
                << "separator " << int(kind.separator) << " encoding " << int(kind.encoding) << " cell " << cell.row
                << "," << cell.column;
    }
}

TEST(CsvReader, NamesTheSheetAfterTheFileAsASheetNameMayRead)
{
    EXPECT_EQ(SheetNameOfFile("report"), "report");
    // Each of the seven characters gives one underscore, so "]:" leaves two.
    EXPECT_EQ(SheetNameOfFile("a[b]:c*d?e/f\\g"), "a_b__c_d_e_f_g");
    EXPECT_EQ(SheetNameOfFile(std::string(40, 'x')), std::string(31, 'x'));
    // The last letter takes two bytes, which makes 32. Cutting at 31 bytes would leave half of it,
    // so the whole letter goes and the name ends at 30.
    EXPECT_EQ(SheetNameOfFile(std::string(30, 'x') + "\xC3\xA9"), std::string(30, 'x')) << "no half character";
    EXPECT_EQ(SheetNameOfFile(""), "Sheet1");
}

} // namespace
} // namespace wbs::csv::test
