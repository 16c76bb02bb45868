// A cell format's alignment, wrapping, border lines and underline through .xlsx: our writer read
// back by our reader (one named row per setting, the settings the package has no code for
// coming back as their nearest one), by python3-openpyxl, and LibreOffice's .xlsx and .ods
// read by us.

#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using XlsxCellFormats = test::PackageFolderTest;

// XlHAlign, XlVAlign, XlLineStyle, XlBorderWeight and XlUnderlineStyle.
constexpr std::int32_t kLeft = -4131, kCenter = -4108, kRight = -4152, kFill = 5, kJustify = -4130,
                       kCenterAcross = 7, kDistributed = -4117, kTop = -4160;
// Numbers are only meaningful within their own enumeration: 4 is a dash-dot line, a thick weight
// and a single accounting underline. kNone and kDouble serve both border lines and underlines.
constexpr std::int32_t kNone = -4142, kContinuous = 1, kDash = -4115, kDot = -4118, kDouble = -4119, kDashDot = 4,
                       kDashDotDot = 5, kSlantDashDot = 13;
constexpr std::int32_t kHairline = 1, kThin = 2, kMedium = -4138, kThick = 4;
constexpr std::int32_t kSingle = 2, kSingleAccounting = 4, kDoubleAccounting = 5;

// The edge's enumerator value is its index in the borders array. The result refers into aFormat,
// so callers assign through it to change that format.
BorderLine& Edge(CellFormat& aFormat, BorderEdge anEdge) { return aFormat.borders[static_cast<std::size_t>(anEdge)]; }

// The vertical default is taken from a default CellFormat, so a call naming only the horizontal
// alignment leaves everything else as a new format has it. That matters because the tests compare
// whole formats.
CellFormat Aligned(std::int32_t aHorizontal, std::int32_t aVertical = CellFormat{}.verticalAlignment,
                   bool aWrap = false)
{
    CellFormat format;
    format.horizontalAlignment = aHorizontal;
    format.verticalAlignment = aVertical;
    format.wrapText = aWrap;
    return format;
}

// The other three edges keep their default lines, so comparing with the result also checks that no
// line turned up on an edge that was not set.
CellFormat Bordered(BorderEdge anEdge, BorderLine aLine)
{
    CellFormat format;
    Edge(format, anEdge) = aLine;
    return format;
}

// One row of the round trip: what is written and what must come back. The name is also the cell's
// text and the label of a failure.
struct Setting {
    const char* name;
    CellFormat format;
    // Kept beside the format because an underline belongs to the font, which a CellFormat only
    // refers to by number.
    std::int32_t underline = kNone;
    std::optional<CellFormat> readAs = std::nullopt; // when not the format itself: its nearest
};

// The order of the rows matters, as a setting's position becomes its row on the sheet. The name of
// the first one is checked as the text of A1, and the openpyxl test looks for several of the names
// in its output, so renaming a setting means changing it there too.
std::vector<Setting> Settings()
{
    // Each edge gets its own style and colour, so a writer or reader that swaps two edges cannot
    // pass. Colours hold red in the lowest byte: 0x0000FF on the left is red, 0xFF0000 at the
    // bottom is blue.
    CellFormat fourEdges;
    Edge(fourEdges, BorderEdge::Left) = {kContinuous, kThin, 0x0000FF};
    Edge(fourEdges, BorderEdge::Top) = {kDouble, kThick, 0};
    Edge(fourEdges, BorderEdge::Bottom) = {kDot, kThin, 0xFF0000};
    Edge(fourEdges, BorderEdge::Right) = {kDashDot, kMedium, 0x00FF00};
    // Starts from the four borders and adds alignment, wrapping, a fill and a number format, to
    // show that the parts of one format do not displace each other.
    CellFormat everything = fourEdges;
    everything.horizontalAlignment = kRight;
    everything.verticalAlignment = kCenter;
    everything.wrapText = true;
    everything.hasInterior = true;
    everything.interiorColor = 0x00FFFF;
    everything.numberFormat = "0.00";
    // The top line is there so that the format still has a border to write; the expected result
    // keeps it and has the default line on the right edge.
    CellFormat lineless = Bordered(BorderEdge::Top, {kContinuous, kThin, 0});
    Edge(lineless, BorderEdge::Right) = {kNone, kThick, 0x0000FF}; // a weight and colour, no line
    const auto line = [](BorderEdge anEdge, std::int32_t aStyle, std::int32_t aWeight, std::uint32_t aColour = 0) {
        return Bordered(anEdge, {aStyle, aWeight, aColour});
    };
    // An .xlsx border has one style name for line and weight together, so not every pair exists. A
    // dotted line has no medium form and comes back thin, a double line has no weight of its own
    // and comes back thick, and a slanted dash-dot exists only as medium. Those rows give the
    // nearest pair as a fourth value; a row without one must come back exactly as written. A
    // horizontal alignment of 1 is the default, used where only the vertical alignment or the
    // wrapping is under test.
    return {
        {"left", Aligned(kLeft)},
        {"centre", Aligned(kCenter)},
        {"right", Aligned(kRight)},
        {"fill", Aligned(kFill)},
        {"justify", Aligned(kJustify)},
        {"centre across selection", Aligned(kCenterAcross)},
        {"distributed", Aligned(kDistributed)},
        {"top", Aligned(1, kTop)},
        {"middle", Aligned(1, kCenter)},
        {"vertically justified", Aligned(1, kJustify)},
        {"vertically distributed", Aligned(1, kDistributed)},
        {"wrapped", Aligned(1, CellFormat{}.verticalAlignment, true)},
        {"wrapped, centred across, at the top", Aligned(kCenterAcross, kTop, true)},
        {"hairline", line(BorderEdge::Left, kContinuous, kHairline)},
        {"thin in red", line(BorderEdge::Left, kContinuous, kThin, 0x0000FF)},
        {"medium", line(BorderEdge::Top, kContinuous, kMedium)},
        {"thick in blue", line(BorderEdge::Bottom, kContinuous, kThick, 0xFF0000)},
        {"dashed", line(BorderEdge::Right, kDash, kThin)},
        {"medium dashed", line(BorderEdge::Right, kDash, kMedium)},
        {"dotted", line(BorderEdge::Left, kDot, kThin)},
        {"double", line(BorderEdge::Top, kDouble, kThick)},
        {"dash-dot", line(BorderEdge::Bottom, kDashDot, kThin)},
        {"medium dash-dot", line(BorderEdge::Bottom, kDashDot, kMedium)},
        {"dash-dot-dot", line(BorderEdge::Right, kDashDotDot, kThin)},
        {"medium dash-dot-dot", line(BorderEdge::Right, kDashDotDot, kMedium)},
        {"slanted dash-dot", line(BorderEdge::Left, kSlantDashDot, kMedium, 0x808080)},
        {"four edges apart", fourEdges},
        {"with fill and number format", everything, kSingle},
        {"a medium dotted line is thin", line(BorderEdge::Left, kDot, kMedium),
         kNone, line(BorderEdge::Left, kDot, kThin)},
        {"a thin double line is thick", line(BorderEdge::Top, kDouble, kThin, 0x0000FF),
         kNone, line(BorderEdge::Top, kDouble, kThick, 0x0000FF)},
        {"a thick dashed line is medium", line(BorderEdge::Bottom, kDash, kThick),
         kNone, line(BorderEdge::Bottom, kDash, kMedium)},
        {"a hairline dash-dot-dot is thin", line(BorderEdge::Right, kDashDotDot, kHairline),
         kNone, line(BorderEdge::Right, kDashDotDot, kThin)},
        {"a thin slanted dash-dot is medium", line(BorderEdge::Left, kSlantDashDot, kThin),
         kNone, line(BorderEdge::Left, kSlantDashDot, kMedium)},
        {"an edge with no line has the default one", lineless, kNone, Bordered(BorderEdge::Top, {kContinuous, kThin, 0})},
        {"underlined", CellFormat{}, kSingle},
        {"double underlined", CellFormat{}, kDouble},
        {"single accounting underline", CellFormat{}, kSingleAccounting},
        {"double accounting underline", CellFormat{}, kDoubleAccounting},
    };
}

// One cell a setting, down column A, each in a format of its own.
WorkbookData SettingsWorkbook(const std::vector<Setting>& aSettings)
{
    WorkbookData workbook;
    workbook.AddSheet("Formats");
    // A new workbook already has format 0, so the format added for row 0 is number 1, the one for
    // row 1 is number 2, and the cell refers to row + 1. Adding another format before or inside
    // this loop would shift every cell onto a wrong one.
    for (std::uint32_t row = 0; row < aSettings.size(); ++row) {
        Font font;
        font.underline = aSettings[row].underline;
        workbook.fonts.push_back(font);
        CellFormat format = aSettings[row].format;
        // The font has to be pushed before this line, as its number is the last position in the
        // list at that moment.
        format.font = static_cast<std::uint32_t>(workbook.fonts.size() - 1);
        workbook.formats.push_back(format);
        workbook.SetCell(0, {row, 0}, Cell{std::string(aSettings[row].name), {}, row + 1});
    }
    return workbook;
}

// Writes all settings into one workbook and reads it back, so a format that leaks into a
// neighbouring row shows up as well as one that is lost.
TEST_F(XlsxCellFormats, OurReaderReadsBackEachSettingOurWriterWrote)
{
    const std::vector<Setting> settings = Settings();
    const WorkbookData read = xlsx::ReadXlsx(xlsx::WriteXlsx(SettingsWorkbook(settings)));
    for (std::uint32_t row = 0; row < settings.size(); ++row) {
        const Setting& setting = settings[row];
        // A copy, because the font number is overwritten below. The format is reached through the
        // cell, since the reader may number formats differently from the writer.
        CellFormat format = read.formats.at(read.CellAt(0, {row, 0}).format);
        // Has to be looked up before the font number is cleared, or every row would be checked
        // against font 0.
        const Font font = read.fonts.at(format.font);
        // Font numbers are the reader's own and say nothing about the setting; the expected
        // formats carry the default number 0.
        format.font = 0;
        EXPECT_EQ(format, setting.readAs.value_or(setting.format)) << setting.name;
        EXPECT_EQ(font.underline, setting.underline) << setting.name;
        // An underline must not cost the font its default name.
        EXPECT_EQ(font.name, Font{}.name) << setting.name;
    }
    // Ties the comparison above to the right cells: the text of the first setting has to be in A1.
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("left")));
}

// A reader independent of ours checks the written package, which catches a mistake that our writer
// and reader make alike and that the round trip would therefore miss.
TEST_F(XlsxCellFormats, OpenpyxlReadsTheAlignmentWrappingBordersAndUnderlineWeWrote)
{
    if (!test::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const fs::path file = Folder() / "ours.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(SettingsWorkbook(Settings())));
    // The script prints one line a cell: name, horizontal and vertical alignment and wrapping,
    // then the left, top, bottom and right edges as style/colour, then the underline. An edge
    // whose colour is absent or not given as text prints "auto", which is what the expected lines
    // show for colour 0.
    const test::Outcome outcome = Python(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
def line(side):
    colour = side.color.rgb if side.color is not None and isinstance(side.color.rgb, str) else "auto"
    return "%s/%s" % (side.style, colour)
for (c,) in ws.iter_rows(min_col=1, max_col=1):
    a, b = c.alignment, c.border
    print("%s: %s %s %s | %s %s %s %s | %s" % (c.value, a.horizontal, a.vertical, a.wrap_text,
          line(b.left), line(b.top), line(b.bottom), line(b.right), c.font.u))
)py",
                                         Quoted(file));
    // An exception in the script, such as a package openpyxl cannot load, ends Python with a
    // non-zero status; its output is then shown instead of a long list of missing lines.
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    // Each text is searched for in the whole output, so one that stops early leaves the rest of
    // its line unchecked: "thin in red" covers the left and top edges only. Colours appear as
    // alpha, red, green, blue, so our 0x0000FF is expected as FFFF0000 and 0xFF0000 as FF0000FF.
    for (const char* expected : {
             "left: left None None | None/auto None/auto None/auto None/auto | None",
             "centre across selection: centerContinuous None None |",
             "vertically distributed: None distributed None |",
             "wrapped: None None True |",
             "wrapped, centred across, at the top: centerContinuous top True |",
             "hairline: None None None | hair/auto None/auto",
             "thin in red: None None None | thin/FFFF0000 None/auto",
             "medium dashed: None None None | None/auto None/auto None/auto mediumDashed/auto",
             "slanted dash-dot: None None None | slantDashDot/FF808080",
             "four edges apart: None None None | thin/FFFF0000 double/auto dotted/FF0000FF mediumDashDot/FF00FF00 | None",
             "with fill and number format: right center True | thin/FFFF0000",
             "a thin double line is thick: None None None | None/auto double/FFFF0000",
             "underlined: None None None | None/auto None/auto None/auto None/auto | single",
             "double underlined: None None None | None/auto None/auto None/auto None/auto | double",
             "single accounting underline: None None None | None/auto None/auto None/auto None/auto | singleAccounting",
             "double accounting underline: None None None | None/auto None/auto None/auto None/auto | doubleAccounting",
         })
        EXPECT_NE(outcome.output.find(expected), std::string::npos) << expected << "\n" << outcome.output;
}

// A sheet LibreOffice writes from a flat document of its own, in its .xlsx or .ods.
class LibreOfficeCellFormats : public test::PackageFolderTest {
protected:
    // Runs LibreOffice on each call and returns the path of the converted file in the test's
    // folder, so callers check HasOffice first.
    fs::path Written(const std::string& aFormat)
    {
        // The tests address these cells by row number, so a new row belongs at the end. Rows 0 to
        // 5 use styles ce1 to ce6, row 6 has no style, and rows 7 and 8 use ce7 and ce8. Styles
        // ce4, ce5, ce7 and ce8 set no cell properties, only text properties or a number format,
        // which is the case the .ods test looks at separately. The solid borders of ce3 differ in
        // width so that each leads to a weight of its own.
        const std::string fods = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties style:vertical-align="top"/><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="ce2" style:family="table-cell"><style:table-cell-properties style:vertical-align="middle" fo:wrap-option="wrap"/><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="ce3" style:family="table-cell"><style:table-cell-properties fo:border-left="0.74pt solid #ff0000" fo:border-top="1.76pt solid #000000" fo:border-bottom="2.49pt solid #0000ff" fo:border-right="2.01pt double #000000" style:border-line-width-right="0.51pt 0.99pt 0.51pt"/></style:style>
<style:style style:name="ce4" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="ce5" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-type="double" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<number:percentage-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<style:style style:name="ce7" style:family="table-cell"><style:text-properties fo:font-weight="bold" fo:color="#00ff00"/></style:style>
<style:style style:name="ce8" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="ce6" style:family="table-cell"><style:table-cell-properties fo:border-left="0.74pt dashed #000000" fo:border-bottom="0.74pt dotted #000000"/><style:paragraph-properties fo:text-align="start"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Formats">
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="string"><text:p>right top</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce2" office:value-type="string"><text:p>centred, wrapped</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce3" office:value-type="string"><text:p>borders</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce4" office:value-type="string"><text:p>underlined</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce5" office:value-type="string"><text:p>double underlined</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce6" office:value-type="string"><text:p>dashed, dotted, left</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>plain</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce7" office:value-type="string"><text:p>bold</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce8" office:value-type="percentage" office:value="0.5"/></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)fods";
        return ConvertedByOffice(fods, aFormat);
    }

    // Returns a reference into aRead's format list, so the workbook has to outlive it. A format
    // number outside the list throws and fails the test.
    static const CellFormat& FormatOf(const WorkbookData& aRead, std::uint32_t aRow)
    {
        return aRead.formats.at(aRead.CellAt(0, {aRow, 0}).format);
    }
    // Takes its argument by value, so clearing the font number leaves the workbook's format alone.
    // The number depends on how the reader lists fonts, and Aligned and Bordered leave it at the
    // default.
    static CellFormat WithoutFont(CellFormat aFormat)
    {
        aFormat.font = 0;
        return aFormat;
    }
    // Goes from the cell to its format and from there to the font.
    static std::int32_t UnderlineOf(const WorkbookData& aRead, std::uint32_t aRow)
    {
        return aRead.fonts.at(FormatOf(aRead, aRow).font).underline;
    }
};

TEST_F(LibreOfficeCellFormats, ReadsTheAlignmentWrappingBordersAndUnderlineOfLibreOfficesXlsx)
{
    // Comes before Written, which would otherwise fail its own check for the converted file on a
    // host without LibreOffice.
    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(Written("xlsx")));
    // Stops here if the sheet was not read as laid out, since the checks below rely on row
    // numbers.
    ASSERT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("right top")));
    // The document says "end", which in this left-to-right sheet comes back as right.
    EXPECT_EQ(WithoutFont(FormatOf(read, 0)), Aligned(kRight, kTop));
    EXPECT_EQ(WithoutFont(FormatOf(read, 1)), Aligned(kCenter, kCenter, true));
    const auto& borders = FormatOf(read, 2).borders;
    // The solid lines of 0.74, 1.76 and 2.49 points are expected as thin, medium and thick. The
    // document's #ff0000 becomes 0x0000FF here and its #0000ff becomes 0xFF0000, as red is our
    // lowest byte.
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Left)], (BorderLine{kContinuous, kThin, 0x0000FF}));
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Top)], (BorderLine{kContinuous, kMedium, 0}));
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Bottom)], (BorderLine{kContinuous, kThick, 0xFF0000}));
    // A double line is expected as thick, the only weight it is read with.
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Right)], (BorderLine{kDouble, kThick, 0}));
    EXPECT_EQ(UnderlineOf(read, 3), kSingle);
    EXPECT_EQ(UnderlineOf(read, 4), kDouble);
    const CellFormat& dashed = FormatOf(read, 5);
    EXPECT_EQ(dashed.horizontalAlignment, kLeft);
    EXPECT_EQ(dashed.borders[static_cast<std::size_t>(BorderEdge::Left)], (BorderLine{kDash, kThin, 0}));
    EXPECT_EQ(dashed.borders[static_cast<std::size_t>(BorderEdge::Bottom)], (BorderLine{kDot, kThin, 0}));
    // Compares the font number too: a cell without a style must have the workbook's first format
    // in full, although styled rows stand before and after it.
    EXPECT_EQ(FormatOf(read, 6), read.formats.front()) << "a cell without a style of its own";
    EXPECT_EQ(UnderlineOf(read, 6), kNone);
}

// The .ods filter hands over the alignment and the border lines (a solid line's weight by its
// width); wrapping is read by hand, and so are the styles setting no cell properties (underlines,
// a bold font, a number format alone), whose cells the filter gives another style's number.
// (LibreOffice gives the first cell's style to its column, whose default cell style the filter
// does not apply: the first row's alignment is not checked.)
TEST_F(LibreOfficeCellFormats, ReadsTheAlignmentWrappingBordersAndUnderlineOfLibreOfficesOds)
{
    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const WorkbookData read = xlsx::ReadOds(test::ReadAll(Written("ods")));
    // Row 1 is the anchor here, as the first row is left out of this test's format checks.
    ASSERT_EQ(read.CellAt(0, {1, 0}).value, CellValue(std::string("centred, wrapped")));
    EXPECT_EQ(WithoutFont(FormatOf(read, 1)), Aligned(kCenter, kCenter, true));
    const auto& borders = FormatOf(read, 2).borders;
    // The same lines and weights as from the .xlsx, so both ways of reading agree on one source
    // document.
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Left)], (BorderLine{kContinuous, kThin, 0x0000FF}));
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Top)], (BorderLine{kContinuous, kMedium, 0}));
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Bottom)], (BorderLine{kContinuous, kThick, 0xFF0000}));
    EXPECT_EQ(borders[static_cast<std::size_t>(BorderEdge::Right)], (BorderLine{kDouble, kThick, 0}));
    const CellFormat& dashed = FormatOf(read, 5);
    EXPECT_EQ(dashed.horizontalAlignment, kLeft);
    EXPECT_EQ(dashed.borders[static_cast<std::size_t>(BorderEdge::Left)], (BorderLine{kDash, kThin, 0}));
    EXPECT_EQ(dashed.borders[static_cast<std::size_t>(BorderEdge::Bottom)], (BorderLine{kDot, kThin, 0}));
    EXPECT_EQ(UnderlineOf(read, 3), kSingle);
    EXPECT_EQ(UnderlineOf(read, 4), kDouble);
    // These are the two underlined rows, the bold one and the percentage. Taking over another
    // style's number would show as borders like those of row 2 or as an alignment other than the
    // default 1.
    for (const std::uint32_t row : {3u, 4u, 7u, 8u}) {
        EXPECT_EQ(FormatOf(read, row).borders, CellFormat{}.borders) << "no other style's borders, row " << row;
        EXPECT_FALSE(FormatOf(read, row).hasInterior) << row;
        EXPECT_EQ(FormatOf(read, row).horizontalAlignment, 1) << row;
    }
    EXPECT_EQ(FormatOf(read, 6), read.formats.front()) << "a cell in the default style";
    // The style sets only weight and colour, so the font has to be the default one with those two
    // changed; a font built from the style alone would lose the name.
    const Font& bold = read.fonts.at(FormatOf(read, 7).font);
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.color, 0x00FF00u);
    EXPECT_EQ(bold.name, read.fonts.at(read.formats.front().font).name) << "the rest of the default font";
    // The cell has a value but no text paragraph in the document, so 0.5 can only come from the
    // value itself.
    EXPECT_EQ(read.CellAt(0, {8, 0}).value, CellValue(0.5)) << "a percentage in a style of a number format alone";
    // Put together from the parts of the number style N2: at least one integer digit, two decimal
    // places and a literal percent sign.
    EXPECT_EQ(FormatOf(read, 8).numberFormat, "0.00%");
}

} // namespace
} // namespace wbs::test
