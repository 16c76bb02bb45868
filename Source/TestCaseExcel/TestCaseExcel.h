#pragma once
// TTestCaseExcel: the program's test case. Each test starts a visible spreadsheet server, takes a
// workbook from TestFileName (a new one saved there when the file is missing, otherwise a new
// one based on the file), drives the wrappers and asserts that what they wrote reads back.

#include <memory>

#include "Platform/TestFramework/PublishedTests.h"
#include "Platform/TestFramework/TestCase.h"

class TExcelApplication;
class TWorkBooks;
class TWorkBook;
class TSheets;
class TSheet;
class TRange;

// The workbook every test uses, as the server is given it. This process checks its existence
// through MapFileName (the prefix's drive C); the folder is never created here.
inline constexpr const char* TestFileName = "c:\\Donnees\\test.xls";

class TTestCaseExcel : public TTestCase {
public:
    TTestCaseExcel();
    ~TTestCaseExcel() override;

    void SetUp() override;
    void TearDown() override;

    void TestHookUp();
    void TestFirstExcelSimpleTest();
    void TestFontFormatting();
    void TestColumnFormatting();
    void TestRowFormatting();

private:
    void OpenOrCreateWorkbook();
    // SetUp failed after the server was created: ask it to quit and free it, since no TearDown
    // follows; a failure of that Quit must not hide SetUp's own exception.
    void AbandonServer() noexcept;

    // The only object this class creates and frees; every wrapper below belongs to it.
    std::unique_ptr<TExcelApplication> ExcelApp;
    TWorkBooks* ExcelWbs = nullptr;
    TWorkBook* ExcelWb = nullptr;
    TSheets* ExcelSheets = nullptr;
    TSheet* aSheet = nullptr;
    TRange* aCell = nullptr;
};
QUILLMARK_PUBLISHED_TESTS(TTestCaseExcel, TestHookUp, TestFirstExcelSimpleTest, TestFontFormatting,
                          TestColumnFormatting, TestRowFormatting)

// The module's registration: the suite "TTestCaseExcel" with its five tests.
void RegisterTestCaseExcel();
