// Who owns the wrappers and what they hold: every wrapper belongs to the one that made it,
// freeing the application frees the whole tree, and every reference goes back where it was.

#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "tests/Support/RecordingDispatch.h"

#include "Platform/Rtl/Component.h"
#include "Platform/Rtl/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillmark::ole::ComPtr;
using quillmark::test::InvokeAnswer;
using quillmark::test::RecordingDispatch;
using namespace ExcelUtilities;

namespace {

// Stands in for a started application: the base gets no owner, and the test's fake is put straight
// into FDispatch, so the wrapper calls under test end at a RecordingDispatch.
class TServedApplication : public TExcelApplication {
public:
    explicit TServedApplication(IDispatch* aServer) : TExcelApplication(nullptr) { FDispatch = aServer; }
};

// One fake per object of the spreadsheet's model, each answering with its child.
struct ObjectModel {
    // The ComPtr members declared below are initialised before this body runs, so every fake
    // already exists when it is handed out as another's answer. The links form one chain from
    // Application to Cell, which then branches to Font and Interior.
    ObjectModel()
    {
        Application->AnswerFor(DISPID_WORKBOOKS, InvokeAnswer::ReturningObject(Workbooks.Get()));
        Workbooks->AnswerFor(DISPID_ADD, InvokeAnswer::ReturningObject(Workbook.Get()));
        Workbook->AnswerFor(DISPID_SHEETS, InvokeAnswer::ReturningObject(Sheets.Get()));
        Sheets->AnswerFor(DISPID_ITEM, InvokeAnswer::ReturningObject(Sheet.Get()));
        Sheet->AnswerFor(DISPID_CELLS, InvokeAnswer::ReturningObject(Cell.Get()));
        Cell->AnswerFor(DISPID_FONT, InvokeAnswer::ReturningObject(Font.Get()));
        Cell->AnswerFor(DISPID_INTERIOR, InvokeAnswer::ReturningObject(Interior.Get()));
    }

    std::vector<RecordingDispatch*> All() const
    {
        // The order fixes the indices used by Counts: 0 is the application and 7 the interior. The
        // pointers are borrowed and stay valid only while the model lives.
        return {Application.Get(), Workbooks.Get(), Workbook.Get(), Sheets.Get(),
                Sheet.Get(),       Cell.Get(),      Font.Get(),     Interior.Get()};
    }
    // The reference counts with the answers in place, before any wrapper exists.
    std::vector<ULONG> Counts() const
    {
        std::vector<ULONG> counts;
        for (const RecordingDispatch* object : All())
            counts.push_back(object->RefCount());
        return counts;
    }

    ComPtr<RecordingDispatch> Application = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Workbooks = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Workbook = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Sheets = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Sheet = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Cell = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Font = RecordingDispatch::Create();
    ComPtr<RecordingDispatch> Interior = RecordingDispatch::Create();
};

} // namespace

TEST(WrapperOwnership, EachWrapperBelongsToItsMakerAndFreeingTheApplicationReleasesEverything)
{
    ObjectModel model;
    const std::vector<ULONG> before = model.Counts();
    {
        // The inner block ends the application's life before the last count. The wrappers made
        // below are plain pointers that the test never deletes, because each is freed along with
        // its owner.
        TServedApplication application(model.Application.Get());
        application.SetActive(true);
        TWorkBooks* workbooks = application.GetWorkbooks();
        TWorkBook* workbook = workbooks->Add();
        TSheets* sheets = workbook->Sheets();
        TSheet* sheet = sheets->Sheet(OleVariant::FromString("Sheet1"));
        TRange* cell = sheet->Cells(1, 1);
        TFont* font = cell->GetFont();
        TInterior* interior = cell->GetInterior();

        EXPECT_EQ(workbooks->GetOwner(), &application);
        EXPECT_EQ(workbook->GetOwner(), workbooks);
        EXPECT_EQ(sheets->GetOwner(), workbook);
        EXPECT_EQ(sheet->GetOwner(), sheets);
        EXPECT_EQ(cell->GetOwner(), sheet);
        EXPECT_EQ(font->GetOwner(), cell);
        EXPECT_EQ(interior->GetOwner(), cell);
        // Each wrapper holds exactly one reference on its object.
        const std::vector<ULONG> held = model.Counts();
        // Starts at 1 because the application's wrapper was given its object by the test instead
        // of making it through a parent's read. An object counted at 2 before must count 3 here.
        for (std::size_t index = 1; index < held.size(); ++index)
            EXPECT_EQ(held[index], before[index] + 1) << "object " << index;
    }
    // Compares all eight counts, the application's included, so a reference kept or released once
    // too often anywhere in the tree shows up.
    EXPECT_EQ(model.Counts(), before);
}

TEST(WrapperOwnership, EveryReadMakesANewWrapperAndFreeingARangeFreesItsFonts)
{
    ObjectModel model;
    const ULONG fontReferences = model.Font->RefCount();
    // Has no owner and lives on the stack. Being declared after model, it is destroyed first,
    // while the fakes still exist.
    TSheet sheet(nullptr, model.Sheet.Get());

    TRange* first = sheet.Cells(2, 1);
    TRange* second = sheet.Cells(2, 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(sheet.GetComponentCount(), 2) << "each Cells read adds one range to the sheet";

    TFont* fontA = first->GetFont();
    TFont* fontB = first->GetFont();
    EXPECT_NE(fontA, fontB);
    EXPECT_EQ(first->GetComponentCount(), 2);
    // Both fonts wrap the same fake, and each wrapper holds its own reference, hence two more.
    EXPECT_EQ(model.Font->RefCount(), fontReferences + 2);

    // Frees fontA and fontB with their owner, so none of these three pointers may be used from
    // here on. The sheet's list closes up: second, added after first, is now at index 0.
    DestroyComponent(first);
    EXPECT_EQ(sheet.GetComponentCount(), 1);
    EXPECT_EQ(sheet.GetComponent(0), second);
    EXPECT_EQ(model.Font->RefCount(), fontReferences);
}

TEST(WrapperOwnership, ReadThatDeliversNoObjectGivesAWrapperWhoseFirstUseFailsClearly)
{
    auto cell = RecordingDispatch::Create(); // answers every read with VT_EMPTY
    TRange range(nullptr, cell.Get());
    TFont* font = range.GetFont();
    // Stops the test on null, since the following lines dereference font.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetOwner(), &range);
    EXPECT_EQ(font->GetDispatch(), nullptr);
    try {
        font->SetBold(true);
        FAIL() << "no exception";
    } catch (const Exception& anError) {
        EXPECT_NE(anError.Message().find("not assigned"), std::string::npos) << anError.Message();
    }
    // The one recorded call is the GetFont read; SetBold threw before reaching any object.
    EXPECT_EQ(cell->Calls().size(), 1u) << "nothing was sent for the null wrapper";
}
