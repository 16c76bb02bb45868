// Workbooks.Add with and without a file, SaveAs and Save, and failed saves.

#include "tests/Server/ServerFixture.h"

#include <fstream>
#include <iterator>

namespace wbs::test {
namespace {

using WorkbookFilesTest = ServerTest;

// A file that cannot be opened reads as an empty string, not as an error.
std::string Contents(const std::filesystem::path& aPath)
{
    // Binary mode keeps Windows from translating line ends or stopping at a 0x1A byte, so the
    // comparison covers each byte.
    std::ifstream file(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string TextOf(IDispatch* anObject, DISPID aMember)
{
    const Answer answer = Get(anObject, aMember);
    EXPECT_EQ(answer.hr, S_OK);
    // bstrVal is valid only for VT_BSTR; another type gives a marker text that fails the caller's
    // comparison readably.
    return answer.value->vt == VT_BSTR ? Narrow(answer.value->bstrVal) : std::string("<not a text>");
}

TEST_F(WorkbookFilesTest, SaveAsWritesTheFileAndANewWorkbookBasedOnItHoldsItsContent)
{
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(10)).hr, S_OK);
    // A2 depends on A1, so 10 + 10 gives the 20 expected below from the saved file.
    ASSERT_EQ(Put(Cell(2, 1).Get(), id::Formula, Arg::Str("=A1+10")).hr, S_OK);
    const Answer saved = Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")});
    ASSERT_EQ(saved.hr, S_OK) << saved.description;
    EXPECT_TRUE(std::filesystem::exists(Prefix().DonneesFolder() / "test.xls"));
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "test.xls");
    EXPECT_EQ(TextOf(workbook.Get(), id::FullName), "c:\\Donnees\\test.xls");

    // The new workbook takes the file's name without its extension, plus a number that goes on to
    // 2 although the first pass has released its pointer.
    for (const char* expectedName : {"test1", "test2"}) {
        const ComPtr<IDispatch> based = CallObject(workbooks.Get(), id::Add, {Arg::Str("c:\\Donnees\\test.xls")});
        ASSERT_TRUE(based);
        EXPECT_EQ(TextOf(based.Get(), id::Name), expectedName);
        const ComPtr<IDispatch> basedSheet = SheetOf(based.Get());
        const ComPtr<IDispatch> a2 = GetObject(basedSheet.Get(), id::Cells, {Arg::I4(2), Arg::I4(1)});
        EXPECT_EQ(Get(a2.Get(), id::Value).value->dblVal, 20.0);
        EXPECT_EQ(TextOf(a2.Get(), id::Formula), "=A1+10");
    }
}

TEST_F(WorkbookFilesTest, AFailedSaveAnswersAnExceptionNamingTheFileAndKeepsTheEarlierFile)
{
    const Answer missingFolder = Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Missing\\test.xls")});
    EXPECT_EQ(missingFolder.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(missingFolder.scode, static_cast<SCODE>(0x800A03ECu));
    EXPECT_EQ(missingFolder.description, "Cannot save \"c:\\Missing\\test.xls\": the folder \"c:\\Missing\" does not exist.");

    // This save gives the workbook the file that Save, called without a path, writes to below.
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")}).hr, S_OK);
    const std::filesystem::path file = Prefix().DonneesFolder() / "test.xls";
    const std::string before = Contents(file);
    // The unfinished formula is accepted on entry; it is the only change between the save that
    // succeeds and the one that fails.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Formula, Arg::Str("=SUM(")).hr, S_OK);
    const Answer failed = Call(workbook.Get(), id::Save);
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_NE(failed.description.find("test.xls"), std::string::npos) << failed.description;
    // Equal bytes show that the failed save neither emptied nor partly rewrote the file.
    EXPECT_EQ(Contents(file), before);
}

} // namespace
} // namespace wbs::test
