// .xlsx and .ods through the package layer: our writer read back by our reader, by
// python3-openpyxl and by LibreOffice; files openpyxl and LibreOffice wrote read by us; packages
// refused whole; the content the server drops named; LibreOffice reading the .csv we write.

#include "Server/Csv/CsvWriter.h"
#include "Server/Workbook/CellText.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipRewrite.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using test::FeatureWorkbook;
using test::Quoted;
using XlsxFiles = test::PackageFolderTest;

// Passes workbooks through the package layer and checks the model, the printed output or the error
// that comes out. What our writer makes goes back through our reader or to a peer program, and
// packages that a peer made or that were damaged on purpose go to our reader. Peers exchange data
// with a test through files in the fixture's folder and through printed output, so a test first
// asserts that the peer did its work, and is skipped where the peer is absent. Addresses are
// zero-based {row, column}, and two lookup helpers turn the format index of a cell into its format
// and font.
const CellFormat& FormatAt(const WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell)
{
    // The reference points into the workbook's own format table, so the workbook must outlive it.
    // An index outside the table throws from at() and fails the test instead of reading past the
    // end.
    return aWorkbook.formats.at(aWorkbook.CellAt(aSheet, aCell).format);
}

// Takes two steps through the tables: the cell names a format, and the format names a font. Both
// indexes are checked by at().
const Font& FontAt(const WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell)
{
    return aWorkbook.fonts.at(FormatAt(aWorkbook, aSheet, aCell).font);
}

// Compares against the original workbook where a value should survive unchanged, and against
// literals where the exact stored form matters, such as number formats and formula texts.
TEST_F(XlsxFiles, OurReaderReadsBackEveryFeatureOurWriterWrote)
{
    const WorkbookData original = FeatureWorkbook();
    const WorkbookData read = xlsx::ReadXlsx(xlsx::WriteXlsx(original));

    // An ASSERT, because the lines below index both sheets and must not run if one is missing.
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[0].name, "Data");
    EXPECT_FALSE(read.sheets[0].hidden);
    EXPECT_TRUE(read.sheets[1].hidden);
    // Constants of different types, compared by value alone; formula cells follow separately
    // because both their text and their result have to survive.
    for (const CellAddress cell : {CellAddress{0, 0}, CellAddress{0, 1}, CellAddress{0, 2}, CellAddress{0, 3},
                                   CellAddress{0, 4}, CellAddress{0, 5}, CellAddress{1, 0}, CellAddress{4, 0}})
        EXPECT_EQ(read.CellAt(0, cell).value, original.CellAt(0, cell).value) << cell.row << "," << cell.column;
    // B2 holds #DIV/0! as a plain value. The formula must stay empty, or a later recalculation
    // would treat the cell as computed.
    EXPECT_EQ(read.CellAt(0, {1, 1}).formula, "") << "an error constant stays a constant";
    EXPECT_EQ(read.CellAt(0, {1, 1}).value, CellValue(CellError::Div0));
    EXPECT_EQ(read.CellAt(0, {2, 0}).formula, "=A1+10");
    EXPECT_EQ(read.CellAt(0, {2, 1}).formula, "=CONCATENATE(\"a\",\"b\")");
    EXPECT_EQ(read.CellAt(0, {2, 3}).formula, "=Hidden!A1*2");
    EXPECT_EQ(read.CellAt(0, {2, 1}).value, CellValue(std::string("ab"))) << "a text result is cached";
    // The result stored beside the formula: A1 holds 10, so =A1+10 gives 20. Checking the formula
    // alone would not show that a result was lost.
    EXPECT_EQ(read.CellAt(0, {2, 0}).value, CellValue(20.0));
    EXPECT_EQ(read.CellAt(1, {0, 0}).value, CellValue(1.0));

    EXPECT_EQ(FormatAt(read, 0, {0, 2}).numberFormat, "m/d/yyyy");
    EXPECT_EQ(FormatAt(read, 0, {0, 3}).numberFormat, "h:mm");
    EXPECT_EQ(FormatAt(read, 0, {0, 4}).numberFormat, "0.00%");
    EXPECT_EQ(FormatAt(read, 0, {0, 5}).numberFormat, "#,##0.00 \"EUR\"");
    // The Font fields are name, size, bold, italic and colour. Colours keep red in the lowest
    // byte, so 0x0000FF is red.
    EXPECT_EQ(FontAt(read, 0, {0, 0}), (Font{"Courier New", 14.0, true, true, 0x0000FF}));
    EXPECT_TRUE(FormatAt(read, 0, {0, 0}).hasInterior);
    EXPECT_EQ(FormatAt(read, 0, {0, 0}).interiorColor, 0x00FF00u);
    EXPECT_EQ(FontAt(read, 0, {0, 1}), Font{}) << "cells in the default format keep the workbook's default font";

    EXPECT_EQ(read.sheets[0].mergedAreas, original.sheets[0].mergedAreas);
    EXPECT_EQ(read.sheets[0].columnWidths.at(1), 20.0);
    // Row keys count from zero, so 3 is the row that openpyxl calls 4. Hiding and height are
    // separate facts: hiding a row must not erase its height, nor invent one for a row that has
    // none.
    EXPECT_EQ(read.sheets[0].rowHeights.at(3), 30.0) << "a hidden row keeps its height";
    EXPECT_EQ(read.sheets[0].rowHeights.at(9), 15.0);
    EXPECT_FALSE(read.sheets[0].rowHeights.contains(8)) << "a hidden row without a height gets none";
    EXPECT_EQ(read.sheets[0].hiddenRows, original.sheets[0].hiddenRows);
    EXPECT_EQ(read.sheets[0].hiddenColumns, original.sheets[0].hiddenColumns);
    EXPECT_EQ(read.sheets[0].comments, original.sheets[0].comments);
    // The order of names in the file is not part of the contract, so a copy is sorted by name.
    // \"Local\" sorts before \"Rate\", which is why the expected list takes original.names[1]
    // first.
    std::vector<DefinedName> names = read.names;
    std::ranges::sort(names, {}, &DefinedName::name);
    EXPECT_EQ(names, (std::vector<DefinedName>{original.names[1], original.names[0]}));
    // Nothing the writer produces may be reported as dropped content, or users would be warned
    // about losses in our own files.
    EXPECT_TRUE(read.dropped.Empty());
}

// A comment's drawing, which tells whether it is shown all the time, as older writers leave it:
// not well-formed XML. The workbook opens all the same, its comments hidden.
TEST_F(XlsxFiles, ACommentsDrawingThatIsNotWellFormedLeavesItHidden)
{
    // Python is needed only to damage the package; the zipfile module it uses comes with the
    // standard library, so openpyxl is not required here.
    if (!fs::exists(test::kPython))
        GTEST_SKIP() << "python3 is not installed";
    const WorkbookData original = FeatureWorkbook();
    // Guards the meaning of the test: if the note were hidden to begin with, finding it hidden
    // after the damage would prove nothing.
    ASSERT_TRUE(original.sheets[0].comments.at({0, 0}).visible);
    const fs::path ours = Folder() / "ours.xlsx";
    const fs::path broken = Folder() / "broken.xlsx";
    test::WriteAll(ours, xlsx::WriteXlsx(original));
    // Copies the package entry by entry and puts a stray \"<\" before the drawing's closing tag,
    // which makes the XML malformed while the zip archive stays valid. The script exits with 1
    // unless exactly one drawing was changed.
    const test::Outcome outcome = Python(R"py(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as target:
    drawings = 0
    for entry in source.infolist():
        data = source.read(entry.filename)
        if entry.filename.endswith(".vml") and b"</xml>" in data:
            data = data.replace(b"</xml>", b"<</xml>")
            drawings += 1
        target.writestr(entry.filename, data)
    sys.exit(0 if drawings == 1 else 1)
)py",
                                         Quoted(ours) + " " + Quoted(broken));
    // A status of 0 also proves that the damage was done. Without this check, a writer that
    // stopped producing the drawing could let the test go on with an undamaged package.
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(broken));
    // The last field is the visibility, which falls back to false. Text and author must still
    // arrive, so a broken drawing may cost the comment its display state but not its content.
    EXPECT_EQ(read.sheets[0].comments.at({0, 0}), (CellComment{"a note", "Ann Author", false}));
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, original.CellAt(0, {0, 0}).value);
}

// Checks the written package with an independent reader, so that a mistake shared by our writer
// and our reader cannot cancel itself out.
TEST_F(XlsxFiles, OpenpyxlReadsValuesFormulasFormatsMergesAndSheetsWeWrote)
{
    if (!test::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const fs::path file = Folder() / "ours.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(FeatureWorkbook()));
    // Prints one line for each fact, with the sheet title in it, so that the C++ side can look for
    // plain text. Cells without a value are left out, and rows are printed only when hidden or
    // given a height of their own.
    const test::Outcome outcome = Python(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("sheet", ws.title, ws.sheet_state)
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print("cell", ws.title, c.coordinate, repr(c.value), c.number_format, c.font.b, c.font.name)
    for m in sorted(str(r) for r in ws.merged_cells.ranges):
        print("merge", ws.title, m)
    if ws.column_dimensions["B"].width:
        print("width", ws.title, ws.column_dimensions["B"].width)
    for key, dimension in sorted(ws.column_dimensions.items()):
        if dimension.hidden:
            print("hidden column", ws.title, key)
    for key, dimension in sorted(ws.row_dimensions.items()):
        if dimension.hidden or dimension.customHeight:
            print("row", ws.title, key, dimension.hidden, dimension.ht)
    if ws["A1"].comment:
        print("comment", ws.title, ws["A1"].comment.text, "by", ws["A1"].comment.author)
for name in wb.defined_names.definedName:
    print("name", name.name, name.attr_text, name.localSheetId)
)py",
                                         Quoted(file));
    // Stops here if openpyxl could not load the package or the script failed; the output then
    // carries the Python traceback.
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::string& out = outcome.output;
    // Each entry is searched for as a substring, so the order of the lines does not matter and an
    // entry may stop before the end of its line. \"width Data 20.7\" does so on purpose: the file
    // stores the width 20 with cell padding added, as a longer fraction. The dates appear as
    // datetime objects because openpyxl goes by the number format. The last field of a name is its
    // sheet scope, counted from zero, with None for the whole workbook.
    for (const char* expected : {
             "sheet Data visible",
             "sheet Hidden hidden",
             "cell Data A1 10 General True Courier New",
             "cell Data B1 'h\xC3\xA9llo' General",
             "cell Data C1 datetime.datetime(2024, 1, 15, 0, 0) m/d/yyyy",
             "cell Data D1 datetime.time(13, 30) h:mm",
             "cell Data E1 0.125 0.00%",
             "cell Data F1 1234.5 #,##0.00 \"EUR\"",
             "cell Data A2 True General",
             "cell Data A3 '=A1+10' General",
             "cell Data B3 '=CONCATENATE(\"a\",\"b\")' General",
             "cell Data D3 '=Hidden!A1*2' General",
             "cell Hidden A1 1 General",
             "merge Data A5:C6",
             "width Data 20.7",
             "hidden column Data B",
             "hidden column Data H",
             "row Data 4 True 30",
             "row Data 9 True None",
             "row Data 10 False 15",
             "comment Data a note by Ann Author",
             "name Rate Data!$A$1 None",
             "name Local Hidden!$A$1:$A$2 1",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

// Goes through the text that LibreOffice shows, so values, number formats and formula results are
// checked together.
TEST_F(XlsxFiles, LibreOfficeCalculatesAndShowsWhatWeWrote)
{
    if (!fs::exists(test::kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path file = Folder() / "shown.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(FeatureWorkbook()));
    // The export asks for fields as shown, comma separated and in double quotes where needed,
    // encoded as UTF-8. The output takes the name of the input, hence shown.csv.
    const test::Outcome outcome = Office("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                                         Quoted(Folder()) + " " + Quoted(file));
    // The presence of the csv file is taken as the proof of success, and the converter's output is
    // printed if it is missing.
    ASSERT_TRUE(fs::exists(Folder() / "shown.csv")) << outcome.output;
    const std::string csv = test::ReadAll(Folder() / "shown.csv");
    // Each field combines a value with its format: 0.125 under 0.00% shows as 12.50%. The last
    // field is quoted because its thousands separator is also the field separator.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "10,h\xC3\xA9llo,1/15/2024,13:30,12.50%,\"1,234.50 EUR\"");
    // The line feeds at both ends make this match a whole line. The used area is six columns wide,
    // so two values are followed by four empty fields.
    EXPECT_NE(csv.find("\nTRUE,#DIV/0!,,,,\n"), std::string::npos) << csv;
    // 20 is A1 + 10 with A1 = 10, and the 2 in the fourth field is =Hidden!A1*2 with 1 on the
    // hidden sheet, so a reference to another sheet works too.
    EXPECT_NE(csv.find("\n20,ab,30,2,,\n"), std::string::npos) << "cached results of every kind:\n" << csv;
    // A merged area shows its text in the top left cell alone; the cells it covers come out as
    // empty fields.
    EXPECT_NE(csv.find("\nmerged,,,,,\n"), std::string::npos) << csv;
}

// The reverse direction: a package whose layout our writer did not choose, read into the same
// model.
TEST_F(XlsxFiles, ReadsWhatOpenpyxlWrites)
{
    if (!test::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // openpyxl names parts by absolute paths and writes texts as inline strings, which the
    // import filter alone does not read.
    const fs::path file = Folder() / "theirs.xlsx";
    // Sets at least one example of each feature under test, at addresses the expectations below
    // repeat in zero-based form: \"C2\" here is {1, 2} there.
    const test::Outcome outcome = Python(R"py(
import sys, datetime, openpyxl
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active; ws.title = "Sheet A"
ws["A1"] = 10; ws["B1"] = "text"; ws["C1"] = datetime.date(2024, 1, 15); ws["C1"].number_format = "m/d/yyyy"
ws["A2"] = "=A1*2"; ws["B2"] = True; ws["C2"] = 0.25; ws["C2"].number_format = "0%"
ws["A1"].font = openpyxl.styles.Font(bold=True, size=12, name="Verdana", color="FF0000")
ws["B2"].fill = openpyxl.styles.PatternFill("solid", fgColor="0000FF")
ws.merge_cells("D1:E2"); ws["D1"] = "wide"
ws["B1"].comment = Comment("see here", "me")
ws.column_dimensions["B"].width = 15.71; ws.row_dimensions[2].height = 25
other = wb.create_sheet("Other"); other["A1"] = 5; other.sheet_state = "hidden"
wb.defined_names.append(DefinedName("Total", attr_text="'Sheet A'!$A$1:$A$2"))
wb.save(sys.argv[1])
)py",
                                         Quoted(file));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(file));
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[0].name, "Sheet A");
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(10.0));
    EXPECT_EQ(read.CellAt(0, {0, 1}).value, CellValue(std::string("text")));
    // A date arrives as its serial number: 45306 is 15 January 2024, counted in days from 30
    // December 1899. Only the number format marks it as a date.
    EXPECT_EQ(read.CellAt(0, {0, 2}).value, CellValue(45306.0));
    EXPECT_EQ(FormatAt(read, 0, {0, 2}).numberFormat, "m/d/yyyy");
    // Only the formula text is compared, since openpyxl stores no calculated result for a formula
    // it writes.
    EXPECT_EQ(read.CellAt(0, {1, 0}).formula, "=A1*2");
    EXPECT_EQ(read.CellAt(0, {1, 1}).value, CellValue(true));
    EXPECT_EQ(FormatAt(read, 0, {1, 2}).numberFormat, "0%");
    // The script gives colours as RRGGBB while the model keeps red in the lowest byte, so
    // \"FF0000\" is read as 0x0000FF here and the fill \"0000FF\" as 0xFF0000 below.
    EXPECT_EQ(FontAt(read, 0, {0, 0}), (Font{"Verdana", 12.0, true, false, 0x0000FF}));
    EXPECT_EQ(FormatAt(read, 0, {1, 1}).interiorColor, 0xFF0000u);
    EXPECT_EQ(read.CellAt(0, {0, 3}).value, CellValue(std::string("wide")));
    // A CellArea lists first row, first column, last row and last column, all inclusive, so D1:E2
    // becomes {0, 3, 1, 4}.
    EXPECT_EQ(read.sheets[0].mergedAreas, (std::vector<CellArea>{CellArea{0, 3, 1, 4}}));
    EXPECT_EQ(read.sheets[0].comments.at({0, 1}), (CellComment{"see here", "me"}));
    // The width in the file includes cell padding, which the model leaves out. With seven pixels
    // to a digit and five of padding, 15.71 is 110 pixels, and (110 - 5) / 7 = 15.
    EXPECT_EQ(read.sheets[0].columnWidths.at(1), 15.0);
    EXPECT_EQ(read.sheets[0].rowHeights.at(1), 25.0) << "heights are kept as the file gives them";
    EXPECT_TRUE(read.sheets[1].hidden);
    ASSERT_EQ(read.names.size(), 1u);
    // The package holds the name's formula without an equals sign; the model's form has one in
    // front, like the formula of a cell.
    EXPECT_EQ(read.names[0].formula, "='Sheet A'!$A$1:$A$2");
}

// A workbook LibreOffice writes, in its own .xlsx and .ods.
class LibreOfficeFiles : public test::PackageFolderTest {
protected:
    // Returns the path of a workbook that LibreOffice itself saved in the given format. Both
    // formats start from the same flat OpenDocument text, so one set of expectations serves both
    // tests.
    fs::path Written(const std::string& aFormat)
    {
        // The raw string needs a delimiter of its own, because formulas such as SUM([.A1:.A3])
        // followed by a quote would end a plain raw string. Repeat counts matter in this text: one
        // column element covers B and C, and the last row element covers rows 5 and 6, so a reader
        // that counts elements instead of positions puts widths and hidden rows in the wrong
        // place.
        const std::string fods = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:month/><number:text>/</number:text><number:day/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:background-color="#ff0000"/><style:text-properties fo:font-weight="bold" fo:color="#0000ff" fo:font-size="14pt" style:font-name="Courier New" fo:font-family="Courier New"/></style:style>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N1"/>
<number:percentage-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:time-style style:name="N3"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<style:style style:name="ce3" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="ce4" style:family="table-cell" style:data-style-name="N3"/>
<style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="2in"/></style:style>
<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.5in" style:use-optimal-row-height="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Values">
<table:table-column/><table:table-column table:style-name="co1" table:number-columns-repeated="2"/><table:table-column table:visibility="collapse"/><table:table-column table:style-name="co1" table:visibility="collapse"/>
<table:table-row><table:table-cell office:value-type="float" office:value="10"/><table:table-cell office:value-type="string"><text:p>h&#233;llo</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="float" office:value="2.5"/><table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="2024-01-15"/></table:table-row>
<table:table-row table:visibility="collapse"><table:table-cell office:value-type="float" office:value="1"/><table:table-cell table:formula="of:=[.A2]*2" office:value-type="float" office:value="2"/><table:table-cell table:formula="of:=SUM([.A1:.A3])" office:value-type="float" office:value="13"/><table:table-cell table:formula="of:=[$Other.A1]+1" office:value-type="float" office:value="8"/></table:table-row>
<table:table-row table:style-name="ro1"><table:table-cell office:value-type="float" office:value="2"/><table:table-cell table:formula="of:=[.A3]*2" office:value-type="float" office:value="4"/><table:table-cell table:formula="of:=IF([.A1]&gt;5;&quot;big&quot;;&quot;small&quot;)" office:value-type="string" office:string-value="big"/></table:table-row>
<table:table-row><table:table-cell table:style-name="ce3" office:value-type="percentage" office:value="0.125"/><table:table-cell table:style-name="ce4" office:value-type="time" office:time-value="PT13H30M00S"/><table:table-cell table:number-columns-spanned="2" office:value-type="string"><office:annotation><dc:creator>Ann Author</dc:creator><text:p>a note</text:p></office:annotation><text:p>wide</text:p></table:table-cell><table:covered-table-cell/></table:table-row>
<table:table-row table:style-name="ro1" table:visibility="collapse" table:number-rows-repeated="2"><table:table-cell/></table:table-row>
</table:table>
<table:table table:name="Other" table:style-name="ta2"><table:table-row><table:table-cell office:value-type="float" office:value="7"/></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)fods";
        return ConvertedByOffice(fods, aFormat);
    }

    // Holds the expectations common to .xlsx and .ods, so both readers must fill the model alike.
    // The ASSERT inside requires a void function and leaves only this helper, not the test that
    // called it.
    static void ExpectTheValuesAndFormulas(const WorkbookData& aRead)
    {
        ASSERT_EQ(aRead.sheets.size(), 2u);
        EXPECT_EQ(aRead.sheets[0].name, "Values");
        EXPECT_EQ(aRead.CellAt(0, {0, 0}).value, CellValue(10.0));
        EXPECT_EQ(aRead.CellAt(0, {0, 1}).value, CellValue(std::string("h\xC3\xA9llo")));
        EXPECT_EQ(aRead.CellAt(0, {0, 3}).value, CellValue(45306.0));
        // OpenDocument writes references in brackets with a dot, so [.A2]*2 in the source has to
        // end up as A2*2 in the model, whichever package it came through.
        EXPECT_EQ(aRead.CellAt(0, {1, 1}).formula, "=A2*2");
        EXPECT_EQ(aRead.CellAt(0, {2, 1}).formula, "=A3*2");
        EXPECT_EQ(aRead.CellAt(0, {1, 2}).formula, "=SUM(A1:A3)");
        EXPECT_EQ(aRead.CellAt(0, {1, 3}).formula, "=Other!A1+1");
        // The source separates arguments with semicolons; the model uses commas, whatever the file
        // format.
        EXPECT_EQ(aRead.CellAt(0, {2, 2}).formula, "=IF(A1>5,\"big\",\"small\")");
        // A1 + A2 + A3 = 10 + 1 + 2 = 13. Row 2 is hidden, which does not take its value out of
        // the sum.
        EXPECT_EQ(aRead.CellAt(0, {1, 2}).value, CellValue(13.0)) << "the cached result";
        EXPECT_EQ(aRead.CellAt(1, {0, 0}).value, CellValue(7.0));
        const CellFormat& styled = aRead.formats.at(aRead.CellAt(0, {0, 2}).format);
        EXPECT_EQ(aRead.fonts.at(styled.font).name, "Courier New");
        EXPECT_TRUE(aRead.fonts.at(styled.font).bold);
        // The source has #0000ff text on a #ff0000 background; with red in the lowest byte these
        // become 0xFF0000 and 0x0000FF.
        EXPECT_EQ(aRead.fonts.at(styled.font).color, 0xFF0000u);
        EXPECT_EQ(styled.interiorColor, 0x0000FFu);
        EXPECT_EQ(aRead.formats.at(aRead.CellAt(0, {0, 3}).format).numberFormat, "m/d/yyyy");
        EXPECT_EQ(aRead.CellAt(0, {3, 0}).value, CellValue(0.125));
        EXPECT_EQ(aRead.formats.at(aRead.CellAt(0, {3, 0}).format).numberFormat, "0.00%");
        // A time is a fraction of a day: 13:30 is 13.5 / 24 = 0.5625.
        EXPECT_EQ(aRead.CellAt(0, {3, 1}).value, CellValue(0.5625));
        EXPECT_EQ(aRead.formats.at(aRead.CellAt(0, {3, 1}).format).numberFormat, "h:mm");
        // The cell at C4 spans two columns and one row, so the area covers C4:D4.
        EXPECT_EQ(aRead.sheets[0].mergedAreas, (std::vector<CellArea>{CellArea{3, 2, 3, 3}}));
        EXPECT_EQ(aRead.sheets[0].comments, (std::map<CellAddress, CellComment>{{{3, 2}, {"a note", "Ann Author"}}}));
        EXPECT_FALSE(aRead.sheets[0].hidden);
        EXPECT_TRUE(aRead.sheets[1].hidden);
        const SheetData& values = aRead.sheets[0];
        // Row 2 is index 1, and the one repeated row element gives indexes 4 and 5.
        EXPECT_EQ(values.hiddenRows, (std::set<std::uint32_t>{1, 4, 5})) << "a collapsed row, and a repeated one";
        EXPECT_EQ(values.hiddenColumns, (std::set<std::uint32_t>{3, 4}));
        // Half an inch is 36 points. Rows whose height was left to the application must stay out
        // of the map, or they would become fixed heights when saved again.
        EXPECT_EQ(values.rowHeights, (std::map<std::uint32_t, double>{{2, 36.0}, {4, 36.0}, {5, 36.0}}))
            << "the rows of a height of their own, a hidden one too; the optimal heights left to the application";
        // A lower bound suits both formats here; the .ods test adds the exact figure. Column 3 is
        // left out because the source gives it no width, only its hidden state.
        for (const std::uint32_t column : {1u, 2u, 4u})
            EXPECT_GT(values.columnWidths.at(column), 20.0)
                << "the repeated column's width reaches every column, column " << column;
    }
};

TEST_F(LibreOfficeFiles, ReadsLibreOfficesXlsx)
{
    if (!fs::exists(test::kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    ExpectTheValuesAndFormulas(xlsx::ReadXlsx(test::ReadAll(Written("xlsx"))));
}

TEST_F(LibreOfficeFiles, ReadsLibreOfficesOds)
{
    if (!fs::exists(test::kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    // Kept in a variable because the widths are checked again after the common expectations.
    const WorkbookData read = xlsx::ReadOds(test::ReadAll(Written("ods")));
    ExpectTheValuesAndFormulas(read);
    for (const std::uint32_t column : {1u, 2u, 4u})
        EXPECT_EQ(read.sheets[0].columnWidths.at(column), 26.71) << "two inches, 192 pixels: column " << column;
}

// Starts from a good package and makes one change at a time, so that each refusal can be traced to
// its cause.
TEST_F(XlsxFiles, RefusesPackagesWholeWithTheReason)
{
    const std::string good = xlsx::WriteXlsx(FeatureWorkbook());
    // The reason is a part of the error message rather than the whole of it, so wording around it
    // may change.
    struct Refused {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string bomb = good;
    // The first entry of the central directory declares four gigabytes less one.
    const std::size_t directory = bomb.find(std::string("PK\x01\x02", 4));
    // Without a match, the offset added below would start from npos.
    ASSERT_NE(directory, std::string::npos);
    // In a central directory header the uncompressed size lies 24 bytes from the signature. Four
    // bytes replace four, so every offset after them stays valid and the declared size is the one
    // thing that changes.
    bomb.replace(directory + 24, 4, std::string("\xFE\xFF\xFF\x7F", 4));
    // The second sheet's entry renamed as the first in both its headers: the name is there twice.
    std::string twice = good;
    const std::string second = "xl/worksheets/sheet2.xml";
    std::size_t renamed = 0;
    // Both names have the same length, so lengths and offsets recorded in the archive remain
    // correct. The search can resume at the same position because the new name no longer matches
    // the old one.
    for (std::size_t at = twice.find(second); at != std::string::npos; at = twice.find(second, at), ++renamed)
        twice.replace(at, second.size(), "xl/worksheets/sheet1.xml");
    // A zip archive stores an entry's name twice. Had only one copy been changed, the package
    // would be refused for headers that disagree rather than for a duplicate.
    ASSERT_EQ(renamed, 2u) << "the entry's name in its local header and in the central directory";
    // The directory lies at the end of a zip archive, so the half that is kept in \"cut short\"
    // has lost it. The last case is a readable archive with well-formed XML whose workbook lists
    // no sheets, which tests the refusal above the zip level.
    const std::vector<Refused> cases = {
        {"not a zip archive", "plain text, not a package", "no central directory"},
        {"two entries of one name", twice, "entry \"xl/worksheets/sheet1.xml\" is there twice"},
        {"cut short", good.substr(0, good.size() / 2), "central directory"},
        {"an entry larger than the budget", bomb, "more than the server reads"},
        {"a package without a workbook", xlsx::RewriteZip(good, {{"xl/workbook.xml", "<workbook/>"}}), "no worksheet"},
    };
    for (const Refused& test : cases) {
        try {
            // The result is discarded since only the exception counts. A call that returns is
            // recorded as a failure without stopping the loop, so the remaining cases still run;
            // an exception of another type is not caught here and fails the test.
            xlsx::ReadXlsx(test.bytes);
            ADD_FAILURE() << test.name << ": read";
        } catch (const xlsx::PackageError& error) {
            EXPECT_NE(std::string(error.what()).find(test.reason), std::string::npos)
                << test.name << ": " << error.what();
        }
    }
}

// Content the model cannot hold must be reported, not lost in silence, and must not prevent the
// cells from being read.
TEST_F(XlsxFiles, NamesTheKindsOfContentItDrops)
{
    if (!test::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const fs::path file = Folder() / "rich.xlsx";
    // Adds one chart, one conditional format and one data validation around a column of four
    // numbers.
    const test::Outcome outcome = Python(R"py(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook(); ws = wb.active
for i in range(1, 5): ws.cell(row=i, column=1, value=i)
chart = BarChart(); chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=4)); ws.add_chart(chart, "C1")
ws.conditional_formatting.add("A1:A4", CellIsRule(operator="greaterThan", formula=["2"], fill=openpyxl.styles.PatternFill("solid", fgColor="FF0000")))
dv = DataValidation(type="whole", operator="between", formula1="0", formula2="9"); ws.add_data_validation(dv); dv.add("B1")
wb.save(sys.argv[1])
)py",
                                         Quoted(file));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(file));
    EXPECT_EQ(read.CellAt(0, {3, 0}).value, CellValue(4.0)) << "the cells are read";
    // Sorted so that the order of discovery does not matter. Comparing the full list also fails on
    // a kind reported twice or one that is not in the file.
    std::vector<std::string> lines = read.dropped.Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"dropped charts", "dropped conditional formats", "dropped data validation"}));
}

TEST_F(XlsxFiles, KeepsThe1904DateSystem)
{
    WorkbookData workbook = FeatureWorkbook();
    // Run before the flag is set, so that a reader which reported 1904 for each file would fail.
    EXPECT_FALSE(xlsx::ReadXlsx(xlsx::WriteXlsx(workbook)).date1904);
    workbook.date1904 = true;
    const WorkbookData read = xlsx::ReadXlsx(xlsx::WriteXlsx(workbook));
    EXPECT_TRUE(read.date1904);
    // The same serial names a date 1,462 days later in the 1904 system. The flag alone carries
    // that difference; shifting the serial as well would count it twice.
    EXPECT_EQ(read.CellAt(0, {0, 2}).value, CellValue(45306.0)) << "serials are kept as they are";
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// LibreOffice reads the delimited text we write (quotes, separators and line ends inside
// fields, numbers as shown): it converts it to .xlsx, which our reader reads back.
TEST_F(XlsxFiles, LibreOfficeReadsTheCsvWeWrote)
{
    if (!fs::exists(test::kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    WorkbookData workbook;
    workbook.AddSheet("Sheet1");
    // Has both a separator and quotes inside, so the field must be quoted and its inner quotes
    // doubled.
    workbook.SetValue(0, {0, 0}, std::string("a, \"quoted\" text"));
    workbook.SetValue(0, {0, 1}, 2.5);
    // A line feed inside a quoted field must not start a new record; otherwise the rows below
    // would move down by one.
    workbook.SetValue(0, {1, 0}, std::string("two\nlines"));
    workbook.SetValue(0, {1, 2}, true);
    // Placed in column B with nothing before it, so its record has to begin with an empty field to
    // keep the number in its column.
    workbook.SetValue(0, {2, 1}, -1234.5);
    test::WriteAll(Folder() / "ours.csv", csv::WriteDelimitedText(workbook, 0, csv::kCsvUtf8));
    // Comma-separated, double quotes, UTF-8, from the first line.
    const test::Outcome outcome = Office("--infilter='CSV:44,34,76,1' --convert-to xlsx --outdir " +
                                         Quoted(Folder() / "out") + " " + Quoted(Folder() / "ours.csv"));
    // The converted file goes to a folder of its own, and its presence there shows that the import
    // and the export both worked.
    ASSERT_TRUE(fs::exists(Folder() / "out" / "ours.xlsx")) << outcome.output;
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(Folder() / "out" / "ours.xlsx"));
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("a, \"quoted\" text")));
    EXPECT_EQ(read.CellAt(0, {0, 1}).value, CellValue(2.5));
    EXPECT_EQ(read.CellAt(0, {1, 0}).value, CellValue(std::string("two\nlines")));
    // The text TRUE in the csv must come back as a Boolean, not as a string.
    EXPECT_EQ(read.CellAt(0, {1, 2}).value, CellValue(true));
    EXPECT_EQ(read.CellAt(0, {2, 1}).value, CellValue(-1234.5));
    // A3 is the empty field before -1234.5. It must read as no value at all, which differs from an
    // empty text.
    EXPECT_EQ(read.CellAt(0, {2, 0}).value, CellValue{}) << "empty fields stay empty";
}

} // namespace
} // namespace wbs::test
