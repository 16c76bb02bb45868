/*
 * Runs tests that take raw automation references from wrappers and either keep them in fields or
 * release them. SetUp builds the chain from application to sheet that the tests use, and TearDown
 * quits the server and frees the application wrapper without touching the kept references.
 */
#include "Source/TestCaseExcel/LeakDemo.h"

#include "Platform/TestFramework/TestRegistry.h"
#include "Source/ExcelUtilities/ExcelUtilities.h"

TLeakDemo::TLeakDemo() = default;

// The kept references go with the instance, when the registry is released.
TLeakDemo::~TLeakDemo() = default;

void TLeakDemo::SetUp()
{
    FExcelApp = std::make_unique<TExcelApplication>(nullptr);
    FExcelApp->SetActive(true);
    FWorkbook = FExcelApp->GetWorkbooks()->Add();
    FSheet = FWorkbook->Sheets()->Sheet(OleVariant::FromString("Sheet1"));
    AssertTrue("Excel sheet can be retrieved", FSheet != nullptr);
}

void TLeakDemo::TearDown()
{
    // The destructor runs on leaving the function, so the application wrapper is freed after Quit,
    // even when Quit raises.
    struct TFreeOnExit {
        std::unique_ptr<TExcelApplication>& FApp;
        ~TFreeOnExit() { FApp.reset(); }
    } freeOnExit{FExcelApp};
    FExcelApp->Quit();
}

void TLeakDemo::TestKeepsARange()
{
    TRange* cell = FSheet->Cells(1, 1);
    cell->SetValue(OleVariant::FromInt32(10));
    FKeptRange = cell->GetDispatch(); // a reference of the test's own, never given back
    AssertTrue("the range is kept", FKeptRange != nullptr);
}

void TLeakDemo::TestKeepsAWorkbook()
{
    FKeptWorkbook = FWorkbook->GetDispatch();
    AssertTrue("the workbook is kept", FKeptWorkbook != nullptr);
}

void TLeakDemo::TestReleasesWhatItTakes()
{
    quillmark::ole::ComPtr<IDispatch> taken = FSheet->Cells(2, 1)->GetDispatch();
    AssertTrue("the range is taken", taken != nullptr);
    // Drops the reference before the test ends, which is the contrast with the two tests above.
    taken.Reset();
}

void RegisterLeakDemo() { RegisterTest<TLeakDemo>(); }
