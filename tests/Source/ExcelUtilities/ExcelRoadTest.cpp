// The client against the substitute server, through the class registry of a temporary prefix:
// the road of one test from activation to Quit, opening a saved file, and activation errors.

#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "tests/Support/LoadedModule.h"
#include "tests/Support/ServerPrefix.h"

#include "Platform/Rtl/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The path as the client and the server see it. On the host the same file is test.xls in
// FPrefix.DonneesFolder(), which is where the first test looks for it after SaveAs.
constexpr const char* TestFileName = "c:\\Donnees\\test.xls";
constexpr ULONG Blue = 16711680; // 00BBGGRR: blue 255

// Each test gets a fixture of its own, so what one test registers or saves is gone for the next.
// The wrappers are locals of the test bodies, so they release their interfaces before TearDown
// closes COM.
class ExcelRoad : public ::testing::Test {
protected:
    // FPrefix has registered the server module already (it fails naming the module when
    // that is not built).
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }

    // S_OK when the loaded server module has no live object left.
    static HRESULT ServerCanUnload()
    {
        using Entry = HRESULT(STDAPICALLTYPE*)();
        // The entry is looked up in the module as this process has it loaded, so the answer counts
        // the very objects the wrappers hold. S_FALSE means that some are still alive.
        const auto canUnload =
            quillmark::test::LoadedModuleEntry<Entry>(quillmark::test::ServerPrefix::ModulePath(), "DllCanUnloadNow");
        if (canUnload == nullptr)
            return S_OK; // unloaded already, so nothing of it lives
        return canUnload();
    }

    // Started and shown, as the test case's fixture does it.
    static void Start(TExcelApplication& anApplication)
    {
        // Activation comes first: it creates the server that the visible flag is then written to,
        // and a new server starts hidden.
        anApplication.SetActive(true);
        anApplication.SetVisible(true);
    }

    // As a member it is constructed before SetUp calls CoInitialize and destroyed after TearDown,
    // so the registration is in place for as long as COM is in use.
    quillmark::test::ServerPrefix FPrefix;
};

} // namespace

// The steps build on each other: the formula in A2 needs the 10 in A1, and the last check needs
// the inner block closed, because the application and the wrappers reached through it let go of
// their objects there.
TEST_F(ExcelRoad, ValuesFormulaColoursFontAndSizesReadBackAsWritten)
{
    {
        TExcelApplication application(nullptr);
        Start(application);
        TWorkBook* workbook = application.GetWorkbooks()->Add();
        ASSERT_NE(workbook->GetDispatch(), nullptr);
        workbook->SaveAs(TestFileName);
        EXPECT_TRUE(std::filesystem::exists(FPrefix.DonneesFolder() / "test.xls"));
        TSheet* sheet = workbook->Sheets()->Sheet(OleVariant::FromString("Sheet1"));
        ASSERT_NE(sheet->GetDispatch(), nullptr);

        TRange* cell = sheet->Cells(1, 1);
        cell->SetValue(OleVariant::FromInt32(10));
        EXPECT_TRUE(cell->GetValue() == Variant::FromInt8(10));

        cell = sheet->Cells(2, 1);
        // Cells takes the row first, so this is A2. A1 holds 10 from the step before, and 10 + 10
        // gives the 20 expected below.
        cell->SetFormula("=A1+10");
        EXPECT_TRUE(cell->GetValue() == Variant::FromInt8(20));
        cell->GetInterior()->SetColor(Blue);
        EXPECT_EQ(cell->GetInterior()->GetColor(), Blue);
        workbook->Save();

        cell = sheet->Cells(4, 1);
        cell->SetValue(OleVariant::FromString("Big Size"));
        cell->GetFont()->SetBold(true);
        cell->GetFont()->SetSize(20);
        EXPECT_TRUE(cell->GetFont()->GetBold());
        EXPECT_EQ(cell->GetFont()->GetSize(), 20);
        cell = sheet->Cells(5, 1);
        cell->GetFont()->SetColor(Blue);
        EXPECT_EQ(cell->GetFont()->GetColor(), Blue);

        // Cells(1, 2) is B1: the width belongs to column B, the height to row 1.
        cell = sheet->Cells(1, 2);
        EXPECT_EQ(cell->GetColumn(), 2);
        EXPECT_EQ(cell->GetRow(), 1);
        cell->SetColumnWidth(LONG{200});
        EXPECT_EQ(cell->GetColumnWidth(), 200.0f);
        cell = sheet->Cells(1, 1);
        cell->SetRowHeight(60.0f);
        EXPECT_EQ(cell->GetRowHeight(), 60.0f);

        // Shows that the probe works. ServerCanUnload also answers S_OK when it finds no module,
        // so without an S_FALSE here the final S_OK would prove nothing.
        EXPECT_EQ(ServerCanUnload(), S_FALSE) << "the probe sees the wrappers' live objects";
        application.Quit();
        EXPECT_FALSE(application.GetActive());
    }
    EXPECT_EQ(ServerCanUnload(), S_OK) << "every reference the wrappers held was released";
}

TEST_F(ExcelRoad, OpenOfASavedFileGivesAWorkbookBasedOnItWhoseSheetIsFoundByNameAndNumber)
{
    {
        // The inner block ends the first application before the second starts, so the 10 read
        // later can only have come through the saved file.
        TExcelApplication first(nullptr);
        Start(first);
        TWorkBook* workbook = first.GetWorkbooks()->Add();
        workbook->Sheets()->Sheet(OleVariant::FromString("Sheet1"))->Cells(1, 1)->SetValue(OleVariant::FromInt32(10));
        workbook->SaveAs(TestFileName);
        first.Quit();
    }
    TExcelApplication second(nullptr);
    Start(second);
    TWorkBook* based = second.GetWorkbooks()->Open(TestFileName);
    ASSERT_NE(based->GetDispatch(), nullptr);
    TSheets* sheets = based->Sheets();
    TSheet* byName = sheets->Sheet(OleVariant::FromString("Sheet1"));
    TSheet* byNumber = sheets->Sheet(OleVariant::FromInt32(1));
    ASSERT_NE(byName->GetDispatch(), nullptr);
    ASSERT_NE(byNumber->GetDispatch(), nullptr);
    EXPECT_TRUE(byName->Cells(1, 1)->GetValue() == Variant::FromInt8(10));
    EXPECT_TRUE(byNumber->Cells(1, 1)->GetValue() == Variant::FromInt8(10));
    // The opened workbook has 10 in A1 while a workbook added beside it has nothing there, so the
    // content of the file stays with the workbook based on it.
    EXPECT_EQ(second.GetWorkbooks()->Add()->Sheets()->Sheet(OleVariant::FromInt32(1))->Cells(1, 1)->GetValue().Type(),
              VT_EMPTY)
        << "Add gives an empty workbook";
    second.Quit();
}

TEST_F(ExcelRoad, ActivationCreatesOneServerAndReactivationAfterQuitAnother)
{
    TExcelApplication application(nullptr);
    application.SetActive(true);
    IDispatch* server = application.GetDispatch();
    ASSERT_NE(server, nullptr);
    // Activating an active application changes nothing: the dispatch pointer stays the same, so no
    // second server was created.
    application.SetActive(true);
    EXPECT_EQ(application.GetDispatch(), server);

    // Kept for its address only. After the deactivation below the pointer is compared but not
    // dereferenced, as its object belongs to the old connection.
    TWorkBooks* oldWorkbooks = application.GetWorkbooks();
    application.SetActive(false);
    application.SetActive(true);
    EXPECT_TRUE(application.GetActive());
    ASSERT_NE(application.GetDispatch(), nullptr);
    TWorkBooks* newWorkbooks = application.GetWorkbooks();
    EXPECT_NE(newWorkbooks, oldWorkbooks);
    EXPECT_NE(newWorkbooks->Add()->GetDispatch(), nullptr) << "the new server answers";
}

TEST_F(ExcelRoad, ANewServerAfterReactivationStartsHiddenAndIsShownWhenAsked)
{
    TExcelApplication application(nullptr);
    Start(application);
    application.SetActive(false);
    application.SetActive(true);
    // Asks the server itself by DISPID. GetVisible could answer from a value kept in the wrapper,
    // so both are checked: the first for what the server has, the second for what the wrapper
    // believes.
    const auto serverVisible = [&] { return ToBoolean(application.GetProperty(ExcelUtilities::DISPID_VISIBLE)); };
    EXPECT_FALSE(serverVisible()) << "a new server starts hidden";
    EXPECT_FALSE(application.GetVisible()) << "nothing cached about the old server is kept";
    application.SetVisible(true);
    EXPECT_TRUE(serverVisible()) << "the write reached the new server";
    EXPECT_TRUE(application.GetVisible());
}

TEST_F(ExcelRoad, UnregisteredProgIdRaisesEOleSysErrorAndStaysInactive)
{
    TDispServer server(nullptr);
    server.SetServerName("Quillmark.NotRegistered");
    try {
        server.SetActive(true);
        // FAIL records the failure and returns from the test, so the checks after the handler run
        // only when the exception did come.
        FAIL() << "no exception";
    } catch (const EOleSysError& anError) {
        EXPECT_TRUE(FAILED(anError.ErrorCode()));
        EXPECT_FALSE(anError.Message().empty());
    }
    // A failed activation must leave the object as it was before: inactive and with no dispatch
    // pointer.
    EXPECT_FALSE(server.GetActive());
    EXPECT_EQ(server.GetDispatch(), nullptr);
}
