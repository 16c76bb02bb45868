// The numbers of an .xlsx sheet (and of an .ods table) as their texts stand, where liborcus's own
// parser reads them otherwise: exponents past 308 (it dropped them: "-1E+999" read as -1), numbers
// near the smallest double (read as 0), numbers of 16 and 17 digits or with an exponent (rounded to
// a neighbour of the right double). Small packages with a hand-made sheet or content part.

#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipRewrite.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

// A package of one sheet whose cells are aCells (the c elements of one row): our writer's package
// with its workbook, relationships and sheet parts replaced.
std::string PackageWithCells(const std::string& aCells)
{
    WorkbookData workbook;
    workbook.AddSheet("Sheet1");
    workbook.SetValue(0, {0, 0}, 1.0);
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return xlsx::RewriteZip(
        xlsx::WriteXlsx(workbook),
        {{"xl/_rels/workbook.xml.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
              relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" +
                                 relationships +
                                 "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main +
                                          "\"><sheetData><row r=\"1\">" + aCells +
                                          "</row></sheetData></worksheet>"}});
}

std::string ColumnLetters(std::uint32_t aColumn)
{
    std::string letters;
    for (std::uint32_t column = aColumn + 1; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

TEST(XlsxNumbers, ReadsEachNumberAsItsTextStandsAndOnesPastTheLargestAsNumError)
{
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        const char* cell; // the c element's attributes and content, after its reference
        CellValue expected;
    };
    const std::vector<Case> cases = {
        {"an exponent past 308, negative (read as -1)", "><v>-1E+999</v>", CellError::Num},
        {"the same in lower case", "><v>-1e999</v>", CellError::Num},
        {"positive (read as 1)", "><v>1e999</v>", CellError::Num},
        {"an explicit number type", " t=\"n\"><v>12e999</v>", CellError::Num},
        {"just past the largest double", "><v>1.8E+308</v>", CellError::Num},
        {"the largest double", "><v>1.7976931348623157E+308</v>", largest},
        {"an exponent past 308 of a small mantissa", "><v>0.0001e310</v>", 1e306},
        {"below the smallest double: zero", "><v>1e-999</v>", 0.0},
        {"a normal number under 1e-307 (read as 0)", "><v>2.5E-308</v>", 2.5e-308},
        {"the smallest double", "><v>4.9E-324</v>", std::numeric_limits<double>::denorm_min()},
        {"17 digits (read one double off)", "><v>-97570.19231092371</v>", -97570.19231092371},
        {"17 digits, another", "><v>0.30000000000000004</v>", 0.1 + 0.2},
        {"an exponent in range (read one double off)", "><v>1e30</v>", 1e30},
        {"a plain number, read by liborcus alone", " s=\"0\"><v>12.5</v>", 12.5},
        {"a text result that reads as a number stays a text", " t=\"str\"><f>\"1e999\"</f><v>1e999</v>",
         std::string("1e999")},
        {"a formula's cached result", "><f>-1E+300*1E+300</f><v>-1E+999</v>", CellError::Num},
        {"a formula's cached result in range", "><f>-851149.91985766659*1</f><v>-851149.91985766659</v>",
         -851149.91985766659},
    };
    std::string cells;
    for (std::uint32_t column = 0; column < cases.size(); ++column)
        cells += "<c r=\"" + ColumnLetters(column) + "1\"" + cases[column].cell + "</c>";
    // A cell without an address follows the one before it.
    const WorkbookData read = xlsx::ReadXlsx(PackageWithCells(cells + "<c><v>-1E+999</v></c>"));
    EXPECT_EQ(read.CellAt(0, {0, static_cast<std::uint32_t>(cases.size())}).value, CellValue(CellError::Num))
        << "a cell without an address";
    for (std::uint32_t column = 0; column < cases.size(); ++column) {
        const Cell cell = read.CellAt(0, {0, column});
        EXPECT_EQ(cell.value, cases[column].expected) << cases[column].name;
        const bool formula = std::string_view(cases[column].cell).find("<f>") != std::string_view::npos;
        EXPECT_EQ(!cell.formula.empty(), formula) << cases[column].name << ": a formula stays one";
    }
}

// The texts the scan leaves to liborcus (a sign, up to 15 digits, up to 22 after the point, no
// exponent) must come through as exact as the others: drawn at random here, read through the
// whole open, each compared with std::from_chars's reading of it.
TEST(XlsxNumbers, NumbersOfUpTo15DigitsReadExactlyThroughLiborcus)
{
    std::mt19937 random(20240615);
    std::vector<std::string> texts;
    std::string cells;
    for (std::uint32_t column = 0; column < 256; ++column) {
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string text = random() % 2 ? "-" : "";
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int digit = 0; digit < digits; ++digit) {
            if (digit == point && digit > 0)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
        cells += "<c r=\"" + ColumnLetters(column) + "1\"><v>" + text + "</v></c>";
    }
    const WorkbookData read = xlsx::ReadXlsx(PackageWithCells(cells));
    for (std::uint32_t column = 0; column < texts.size(); ++column) {
        double expected = 0;
        std::from_chars(texts[column].data(), texts[column].data() + texts[column].size(), expected);
        EXPECT_EQ(read.CellAt(0, {0, column}).value, CellValue(expected)) << texts[column];
    }
}

// The same numbers in an .ods table. liborcus's .ods filter reads its floats as their texts stand,
// but leaves percentage, currency and time cells out: the server reads those itself.
using OdsNumbers = test::PackageFolderTest;

TEST_F(OdsNumbers, ReadsEachNumberAsItsTextStands)
{
    if (!std::filesystem::exists(test::kPython))
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* type;
        const char* value;
        CellValue expected;
    };
    const std::vector<Case> cases = {
        {"float", "-1E+999", CellError::Num},
        {"float", "2.5E-308", 2.5e-308},
        {"float", "-97570.19231092371", -97570.19231092371},
        {"percentage", "-1E+999", CellError::Num},
        {"percentage", "1e-999", 0.0},
        {"currency", "1e999", CellError::Num},
        {"percentage", "0.125", 0.125},
    };
    std::string cells;
    for (const Case& test : cases)
        cells += std::string("<table:table-cell office:value-type=\"") + test.type + "\" office:value=\"" + test.value +
                 "\"><text:p>0</text:p></table:table-cell>";
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row>" +
        cells + "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    test::WriteAll(Folder() / "content.xml", content);
    const std::filesystem::path file = Folder() / "numbers.ods";
    const test::Outcome outcome = Python(R"py(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as package:
    package.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
    package.write(sys.argv[2], "content.xml", zipfile.ZIP_DEFLATED)
)py",
                                         test::Quoted(file) + " " + test::Quoted(Folder() / "content.xml"));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const WorkbookData read = xlsx::ReadOds(test::ReadAll(file));
    for (std::uint32_t column = 0; column < cases.size(); ++column)
        EXPECT_EQ(read.CellAt(0, {0, column}).value, cases[column].expected)
            << cases[column].type << " " << cases[column].value;
}

} // namespace
} // namespace wbs::test
