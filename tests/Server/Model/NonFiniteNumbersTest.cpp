// A number that is not finite (NaN, an infinity), as a damaged or foreign file may hold one, in
// each format a workbook is opened from. The application has no such numbers: a cell or a cached
// formula result reads as #NUM!, so the workbook opened can be saved again in its own format and
// as .xls. A text file's "nan" or "inf" is no number at all, and stays the text it is.

#include "tests/Server/ServerFixture.h"
#include "tests/Server/Xls/BiffBuilder.h"

#include "Server/Workbook/WorkbookData.h"
#if defined(QUILLMARK_PACKAGE_FORMATS)
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipRewrite.h"
#endif

#include <cstdint>
#include <fstream>
#include <limits>

namespace wbs::test {
namespace {

using NonFiniteNumbersTest = ServerTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string NumberRecord(std::uint16_t aRow, std::uint16_t aColumn, double aNumber)
{
    std::string body;
    xls::PutU16(body, aRow);
    xls::PutU16(body, aColumn);
    xls::PutU16(body, 0);
    xls::PutF64(body, aNumber);
    return BiffRecord(xls::rec::kNumber, body);
}

// An RK value holds the upper 30 bits of a double: 0x7FF00000 is +infinity, 0x7FF80000 a NaN.
std::string RkRecord(std::uint16_t aRow, std::uint16_t aColumn, std::uint32_t anRk)
{
    std::string body;
    xls::PutU16(body, aRow);
    xls::PutU16(body, aColumn);
    xls::PutU16(body, 0);
    xls::PutU32(body, anRk);
    return BiffRecord(xls::rec::kRk, body);
}

std::string XlsOf(const std::string& aRecords) { return BiffWorkbook({{"Sheet1", aRecords}}); }

#if defined(QUILLMARK_PACKAGE_FORMATS)
// A package whose first sheet is replaced by one holding aCells (the <c> elements of row 1).
std::string XlsxOf(const std::string& aCells)
{
    WorkbookData data;
    data.AddSheet("Sheet1");
    data.SetValue(0, {0, 0}, 1.0);
    const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<sheetData><row r=\"1\">" +
                              aCells + "</row></sheetData></worksheet>";
    return xlsx::RewriteZip(xlsx::WriteXlsx(data), {{"xl/worksheets/sheet1.xml", sheet}});
}
#endif

// The tokens of =1. Its cached result is stored as the double itself: a NaN's top bytes are
// 0x7FF8, not the 0xFFFF that marks a result of another type.
const std::string kTokensOfOne = BiffBytes({0x1E, 1, 0});

struct NonFiniteCase {
    const char* name;
    const char* file; // in c:\Donnees
    std::string bytes;
    const char* text;    // A1's text, after opening and after reopening what was saved
    const char* formula; // A1's formula, "" for a constant
};

ComPtr<IDispatch> FirstCell(IDispatch* aWorkbook)
{
    const ComPtr<IDispatch> sheets = GetObject(aWorkbook, id::Sheets);
    const ComPtr<IDispatch> first = sheets ? GetObject(sheets.Get(), id::Item, {Arg::I4(1)}) : nullptr;
    return first ? GetObject(first.Get(), id::Cells, {Arg::I4(1), Arg::I4(1)}) : nullptr;
}

std::string TextOf(IDispatch* aCell)
{
    const Answer answer = Get(aCell, id::Text);
    return answer.hr == S_OK && answer.value->vt == VT_BSTR ? Narrow(answer.value->bstrVal) : "<no text>";
}

std::string FormulaOf(IDispatch* aCell)
{
    const Answer answer = Get(aCell, id::Formula);
    if (answer.hr != S_OK || answer.value->vt != VT_BSTR)
        return "<no formula>";
    const std::string text = Narrow(answer.value->bstrVal);
    return text.starts_with('=') ? text : "";
}

TEST_F(NonFiniteNumbersTest, ANumberThatIsNotFiniteReadsAsNumErrorAndTheWorkbookSavesAgain)
{
    const NonFiniteCase cases[] = {
        {".xls NUMBER NaN", "number-nan.xls", XlsOf(NumberRecord(0, 0, kNaN)), "#NUM!", ""},
        {".xls NUMBER -infinity", "number-minus-inf.xls", XlsOf(NumberRecord(0, 0, -kInfinity)), "#NUM!", ""},
        {".xls RK +infinity", "rk-inf.xls", XlsOf(RkRecord(0, 0, 0x7FF00000u)), "#NUM!", ""},
        {".xls RK NaN", "rk-nan.xls", XlsOf(RkRecord(0, 0, 0x7FF80000u)), "#NUM!", ""},
        {".xls formula with a NaN cached", "formula-nan.xls", XlsOf(FormulaRecord(0, 0, kTokensOfOne, kNaN)), "#NUM!",
         "=1"},
        {".xls formula with +infinity cached", "formula-inf.xls", XlsOf(FormulaRecord(0, 0, kTokensOfOne, kInfinity)),
         "#NUM!", "=1"},
#if defined(QUILLMARK_PACKAGE_FORMATS)
        {".xlsx value NaN", "value-nan.xlsx", XlsxOf("<c r=\"A1\"><v>NaN</v></c>"), "#NUM!", ""},
        {".xlsx value inf", "value-inf.xlsx", XlsxOf("<c r=\"A1\"><v>inf</v></c>"), "#NUM!", ""},
        {".xlsx formula with inf cached", "formula-inf.xlsx", XlsxOf("<c r=\"A1\"><f>1+1</f><v>inf</v></c>"), "#NUM!",
         "=1+1"},
#endif
        {".csv nan is a text", "nan.csv", "nan\r\n", "nan", ""},
        {".csv inf is a text", "inf.csv", "-inf\r\n", "-inf", ""},
        {".csv a number past the largest double is a text", "huge.csv", "1e999\r\n", "1e999", ""},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream file(Prefix().DonneesFolder() / c.file, std::ios::binary);
            file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::string name = std::string("c:\\Donnees\\") + c.file;
        const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), id::Open, {Arg::Str(name)});
        ASSERT_TRUE(opened);
        const ComPtr<IDispatch> a1 = FirstCell(opened.Get());
        ASSERT_TRUE(a1);
        EXPECT_EQ(TextOf(a1.Get()), c.text);
        EXPECT_EQ(FormulaOf(a1.Get()), c.formula);
        EXPECT_EQ(Call(opened.Get(), id::Save).hr, S_OK) << "in its own format";
        EXPECT_EQ(Call(opened.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\saved.xls")}).hr, S_OK);
        EXPECT_EQ(Call(opened.Get(), id::Close).hr, S_OK);

        // The .xlsx writer stores an error constant as the formula giving it: only the text is
        // the same in every format saved.
        for (const bool asXls : {false, true}) {
            const std::string saved = asXls ? std::string("c:\\Donnees\\saved.xls") : name;
            SCOPED_TRACE(saved);
            const ComPtr<IDispatch> again = CallObject(workbooks.Get(), id::Open, {Arg::Str(saved)});
            ASSERT_TRUE(again);
            const ComPtr<IDispatch> cell = FirstCell(again.Get());
            ASSERT_TRUE(cell);
            EXPECT_EQ(TextOf(cell.Get()), c.text);
            if (asXls) {
                EXPECT_EQ(FormulaOf(cell.Get()), c.formula);
            }
            EXPECT_EQ(Call(again.Get(), id::Close).hr, S_OK);
        }
    }
}

} // namespace
} // namespace wbs::test
