#pragma once
// TLeakDemo: tests that keep automation objects alive on purpose, so that the report of what a
// test leaves alive can be seen (and checked end to end). Each SetUp starts a server and takes
// a new workbook's "Sheet1"; each TearDown quits it and frees every wrapper, as TTestCaseExcel
// does. What a test keeps is a reference of its own, held in a field past TearDown, as
// automation code that forgets a Release holds one: the wrappers release theirs, the kept one
// stays until the test runs again or the registry is released.
//
// Not part of the program's tests: the console runner registers it only when asked for it by
// --suite=TLeakDemo.

#include <memory>

#include "Platform/Ole/Ole.h"
#include "Platform/TestFramework/PublishedTests.h"
#include "Platform/TestFramework/TestCase.h"

class TExcelApplication;
class TWorkBook;
class TSheet;

class TLeakDemo : public TTestCase {
public:
    TLeakDemo();
    ~TLeakDemo() override;

    void SetUp() override;
    void TearDown() override;

    // Keeps the range of Cells(1, 1): "Range from Cells(1, 1), 1 reference".
    void TestKeepsARange();
    // Keeps the workbook Workbooks.Add gave: "Workbook from Add, 1 reference".
    void TestKeepsAWorkbook();
    // Takes a range's reference and gives it back: nothing is left alive.
    void TestReleasesWhatItTakes();

private:
    std::unique_ptr<TExcelApplication> FExcelApp;
    TWorkBook* FWorkbook = nullptr;
    TSheet* FSheet = nullptr;
    quillmark::ole::ComPtr<IDispatch> FKeptRange;
    quillmark::ole::ComPtr<IDispatch> FKeptWorkbook;
};
QUILLMARK_PUBLISHED_TESTS(TLeakDemo, TestKeepsARange, TestKeepsAWorkbook, TestReleasesWhatItTakes)

// The suite's name, as --suite names it.
inline constexpr const char* LeakDemoSuiteName = "TLeakDemo";

// Adds the suite "TLeakDemo" to the registry.
void RegisterLeakDemo();
