/*
 * Drives a spreadsheet through the wrappers and checks that values, formulas and formatting read
 * back. SetUp works down from application to workbook to sheet, and each test then points the
 * shared cell field at the cells it needs. The wrapper pointers are valid only while the
 * application component lives, so both TearDown and a failed SetUp end by freeing it.
 */
#include "Source/TestCaseExcel/TestCaseExcel.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "Platform/Rtl/FileNames.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "Source/ExcelUtilities/VariantEquality.h"

namespace {
// Pure blue in the server's 00BBGGRR colour layout.
constexpr std::uint32_t kBlue = 16711680;

bool TestFileExists()
{
    // With an error code the check does not throw on a file system failure: it returns false, and
    // SetUp takes the path that creates a workbook.
    std::error_code error;
    return std::filesystem::is_regular_file(MapFileName(TestFileName), error);
}
} // namespace

TTestCaseExcel::TTestCaseExcel() = default;

// A TearDown that raised leaves nothing behind: the member frees the server component.
TTestCaseExcel::~TTestCaseExcel() = default;

void TTestCaseExcel::SetUp()
{
    ExcelApp = std::make_unique<TExcelApplication>(nullptr);
    try {
        ExcelApp->SetActive(true);
        ExcelApp->SetVisible(true);
        ExcelWbs = ExcelApp->GetWorkbooks();
        OpenOrCreateWorkbook();
        ExcelSheets = ExcelWb->Sheets();
        aSheet = ExcelSheets->Sheet(OleVariant::FromString("Sheet1"));
        AssertTrue("Excel sheet can be retrieved", aSheet != nullptr);
    } catch (...) {
        // Must come before the rethrow, while the component still exists; the bare throw then
        // passes on the original exception.
        AbandonServer();
        throw;
    }
}

void TTestCaseExcel::OpenOrCreateWorkbook()
{
    if (TestFileExists()) {
        ExcelWb = ExcelWbs->Open(TestFileName);
        return;
    }
    ExcelWb = ExcelWbs->Add();
    AssertTrue("Excel workbook can be created", ExcelWb != nullptr);
    // Saving under the test name means a later SetUp finds the file and takes the branch above.
    ExcelWb->SaveAs(TestFileName);
}

void TTestCaseExcel::AbandonServer() noexcept
{
    try {
        // Quit is sent only to an active server, since SetUp may have failed before activation
        // succeeded.
        if (ExcelApp->GetActive()) {
            ExcelApp->Quit();
        }
    } catch (...) {
        // The server may be the very thing that failed; freeing the component releases it anyway.
    }
    ExcelApp.reset();
}

// Frees the server component even when Quit raises, so a failed Quit leaves no server and no
// component behind; the exception still reaches the framework.
void TTestCaseExcel::TearDown()
{
    // Declared before the Quit call so that its destructor covers an exception from it.
    struct TFreeOnExit {
        std::unique_ptr<TExcelApplication>& FApp;
        ~TFreeOnExit() { FApp.reset(); }
    } freeOnExit{ExcelApp};
    ExcelApp->Quit();
}

void TTestCaseExcel::TestHookUp() { AssertTrue("Excel should be visible now!", ExcelApp != nullptr); }

void TTestCaseExcel::TestFirstExcelSimpleTest()
{
    aCell = aSheet->Cells(1, 1);
    aCell->SetValue(OleVariant::FromInt32(10));
    OleVariant aValue = aCell->GetValue();
    // The value was written as Int32 and is compared with an Int8, so the check relies on equality
    // by value across kinds.
    AssertTrue("checking values can be get and set", aValue == Variant::FromInt8(10));

    aCell = aSheet->Cells(2, 1);
    aCell->SetFormula("=A1+10");
    // A1 holds 10 from the step above, so the formula gives 10 + 10 = 20.
    aValue = aCell->GetValue();
    AssertTrue("checking formulas can be get and set", aValue == Variant::FromInt8(20));

    // 16711680 is 0xFF0000: the blue byte is 255, green and red are 0.
    aCell->GetInterior()->SetColor(kBlue);
    AssertTrue("color has been set", aCell->GetInterior()->GetColor() == kBlue);

    aCell = aSheet->Cells(3, 1);
    aCell->SetValue(OleVariant::FromString("=A2+10"));
    ExcelWb->Save();
    // Reached only when Save has not raised, which is the real check here.
    AssertTrue("Save has been completed", true);
}

void TTestCaseExcel::TestFontFormatting()
{
    aCell = aSheet->Cells(4, 1);
    aCell->SetValue(OleVariant::FromString("Bold"));
    aCell->GetFont()->SetBold(true);
    AssertTrue("Font is bold", aCell->GetFont()->GetBold());

    // The same cell as above: the new text replaces "Bold".
    aCell = aSheet->Cells(4, 1);
    aCell->SetValue(OleVariant::FromString("Big Size"));
    aCell->GetFont()->SetSize(20);
    AssertTrue("Font size is 20", aCell->GetFont()->GetSize() == 20);

    aCell = aSheet->Cells(5, 1);
    aCell->SetValue(OleVariant::FromString("Color Blue"));
    aCell->GetFont()->SetColor(kBlue);
    AssertTrue("Font is blue", aCell->GetFont()->GetColor() == kBlue);
}

void TTestCaseExcel::TestColumnFormatting()
{
    aCell = aSheet->Cells(1, 2);
    aCell->SetColumnWidth(static_cast<LONG>(200));
    // The width is written as a LONG and read back as a number compared with a float; 200 is exact
    // in both.
    AssertTrue("Column width is 200", aCell->GetColumnWidth() == 200.0F);
}

void TTestCaseExcel::TestRowFormatting()
{
    aCell = aSheet->Cells(1, 1);
    aCell->SetRowHeight(60.0F);
    AssertTrue("Row height is 60", aCell->GetRowHeight() == 60.0F);
}

void RegisterTestCaseExcel() { RegisterTest<TTestCaseExcel>(); }
