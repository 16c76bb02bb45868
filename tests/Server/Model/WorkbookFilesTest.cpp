// Workbooks.Add with and without a file, SaveAs and Save, and failed saves.

#include "tests/Server/ServerFixture.h"

#include "Platform/Rtl/FileNames.h"
#include "Server/Xls/XlsFile.h"

#include <cstdlib>
#include <fstream>

namespace wbs::test {
namespace {

using WorkbookFilesTest = ServerTest;

// Opens the file in binary, so two snapshots can be compared byte for byte with no newline
// translation. A file that can't be read gives an empty string, the same as an empty file; the
// tests that compare snapshots therefore take the first one after a save they have asserted.
std::string Contents(const std::filesystem::path& aPath)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(aPath, error);
    // On error file_size returns the largest value of its type, so the error is tested before the
    // size is used as a length.
    std::string bytes(error ? 0 : static_cast<std::size_t>(size), '\0');
    std::ifstream file(aPath, std::ios::binary);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Uses EXPECT because the ASSERT macros return without a value and so can't be used in a function
// that returns a string. A value that is not a BSTR gives a marker text, which then fails the
// caller's comparison instead of reading the wrong member of the VARIANT.
std::string TextOf(IDispatch* anObject, DISPID aMember)
{
    const Answer answer = Get(anObject, aMember);
    EXPECT_EQ(answer.hr, S_OK);
    return answer.value->vt == VT_BSTR ? Narrow(answer.value->bstrVal) : std::string("<not a text>");
}

TEST_F(WorkbookFilesTest, SaveAsWritesTheFileAndANewWorkbookBasedOnItHoldsItsContent)
{
    // A1 holds the constant 10 and A2 the formula =A1+10, so a workbook read back from the file
    // must show 20 in A2. That checks a stored constant, a formula and its result together.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(10)).hr, S_OK);
    ASSERT_EQ(Put(Cell(2, 1).Get(), id::Formula, Arg::Str("=A1+10")).hr, S_OK);
    const Answer saved = Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")});
    ASSERT_EQ(saved.hr, S_OK) << saved.description;
    EXPECT_TRUE(std::filesystem::exists(Prefix().DonneesFolder() / "test.xls"));
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "test.xls");
    // FullName is the path as the client wrote it, with its drive letter, not the host path that
    // the line checking for the file uses.
    EXPECT_EQ(TextOf(workbook.Get(), id::FullName), "c:\\Donnees\\test.xls");

    // The same file is used twice as a base. The name is the file's name without extension plus a
    // number, and the second pass must give test2 although the client's reference to the first
    // workbook was dropped when its pass ended.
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
    // The folder is missing, so the call itself answers DISP_E_EXCEPTION and the details come in
    // the exception's scode and description.
    const Answer missingFolder = Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Missing\\test.xls")});
    EXPECT_EQ(missingFolder.hr, DISP_E_EXCEPTION);
    // The literal is too large for a signed 32-bit number and is therefore unsigned; the cast
    // gives it the signed type of SCODE for the comparison.
    EXPECT_EQ(missingFolder.scode, static_cast<SCODE>(0x800A03ECu));
    EXPECT_EQ(missingFolder.description,
              "Cannot save \"c:\\Missing\\test.xls\": the folder \"c:\\Missing\" does not exist.");

    // This save must succeed on the workbook whose save was just refused. It also puts a good file
    // in place for the next failure to leave alone.
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")}).hr, S_OK);
    const std::filesystem::path file = Prefix().DonneesFolder() / "test.xls";
    const std::string before = Contents(file);
    // A formula the application accepts (8,000 characters) but whose tokens exceed the 1,800
    // bytes the file format gives a formula.
    std::string longFormula = "=A2";
    // Each pass adds three characters while the result stays within 8,000, so the text ends at
    // 7,998 characters with 2,666 references to A2. Even at one byte a reference that is more than
    // 1,800. The formula goes into A1 and reads A2, so it doesn't refer to itself.
    while (longFormula.size() + 3 <= 8000)
        longFormula += "+A2";
    // Entering the formula must succeed: the file format's limit is to show when the workbook is
    // saved, not when the cell is set.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Formula, Arg::Str(longFormula.c_str())).hr, S_OK);
    const Answer failed = Call(workbook.Get(), id::Save);
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_NE(failed.description.find("test.xls"), std::string::npos) << failed.description;
    // Comparing the bytes, not just the file's existence, catches a save that truncated or partly
    // rewrote the file before it failed.
    EXPECT_EQ(Contents(file), before);
}

TEST_F(WorkbookFilesTest, NewWorkbooksAreNumberedAndHoldOneSheet)
{
    // The fixture's own workbook takes the first number. Until a workbook is saved it has no
    // folder, so FullName equals Name and Path is empty.
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "Book1");
    EXPECT_EQ(TextOf(workbook.Get(), id::FullName), "Book1");
    EXPECT_EQ(TextOf(workbook.Get(), id::Path), "");
    const ComPtr<IDispatch> second = CallObject(workbooks.Get(), id::Add);
    EXPECT_EQ(TextOf(second.Get(), id::Name), "Book2");
    const ComPtr<IDispatch> sheets = GetObject(second.Get(), id::Sheets);
    EXPECT_EQ(LongOf(Get(sheets.Get(), id::Count)), 1);
    EXPECT_EQ(TextOf(GetObject(sheets.Get(), id::Item, {Arg::I4(1)}).Get(), id::Name), "Sheet1");
    EXPECT_TRUE(GetObject(sheets.Get(), id::Item, {Arg::Str("SHEET1")})) << "sheet names ignore case";
    // The count covers the fixture's workbook and the one added here.
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 2);
    EXPECT_EQ(TextOf(GetObject(workbooks.Get(), id::Item, {Arg::Str("Book2")}).Get(), id::Name), "Book2");
}

TEST_F(WorkbookFilesTest, SavingANeverSavedWorkbookWritesItToTheDocumentsFolder)
{
    // The folder depends on the machine, so it is read from the application and the expected paths
    // are built from it. The separator is added below, which means the value must come without a
    // trailing backslash.
    const std::string folder = TextOf(app.Get(), id::DefaultFilePath);
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(7)).hr, S_OK);
    // Setting a cell clears Saved; the save below must set it again.
    EXPECT_EQ(Get(workbook.Get(), id::Saved).value->boolVal, VARIANT_FALSE);
    const Answer saved = Call(workbook.Get(), id::Save);
    ASSERT_EQ(saved.hr, S_OK) << saved.description;
    EXPECT_EQ(Get(workbook.Get(), id::Saved).value->boolVal, VARIANT_TRUE);
    // With no file name given, Save uses the workbook's name plus .xls, so FullName changes from
    // Book1 to the folder followed by \Book1.xls.
    EXPECT_EQ(TextOf(workbook.Get(), id::FullName), folder + "\\Book1.xls");
    EXPECT_EQ(TextOf(workbook.Get(), id::Path), folder);
    // The client's path is mapped to the one std::filesystem can open, because the two differ
    // where drive letters are emulated.
    const std::filesystem::path file = quillmark::rtl::MapFileName(folder + "\\Book1.xls");
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
#ifdef _WIN32
    // No prefix: the user's own documents folder, given back as it was when the test ends.
    const struct TRemoved {
        std::filesystem::path file;
        // A destructor does the removal so that it also happens when a later ASSERT leaves the
        // test early.
        ~TRemoved() { std::filesystem::remove(file); }
    } removed{file};
#else
    // Away from Windows the file must land inside the test's own prefix, not in the real home
    // folder of whoever runs the test.
    EXPECT_TRUE(file.string().starts_with(Prefix().Directory().string()));
#endif

    // A second save goes to the same file.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(8)).hr, S_OK);
    ASSERT_EQ(Call(workbook.Get(), id::Save).hr, S_OK);
    // The value is read back through a new workbook based on the file, because the open workbook
    // would show 8 even if nothing had been written. A 7 here would mean that the second save
    // missed the file.
    const ComPtr<IDispatch> reopened = CallObject(workbooks.Get(), id::Add, {Arg::Str(folder + "\\Book1.xls")});
    const ComPtr<IDispatch> a1 = GetObject(SheetOf(reopened.Get()).Get(), id::Cells, {Arg::I4(1), Arg::I4(1)});
    EXPECT_EQ(Get(a1.Get(), id::Value).value->dblVal, 8.0);
}

TEST_F(WorkbookFilesTest, AChosenDefaultFolderMustExist)
{
    // Setting the folder succeeds although it doesn't exist; the check comes at the save that uses
    // it.
    ASSERT_EQ(Put(app.Get(), id::DefaultFilePath, Arg::Str("c:\\Elsewhere")).hr, S_OK);
    const Answer refused = Call(workbook.Get(), id::Save);
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.description,
              "Cannot save \"c:\\Elsewhere\\Book1.xls\": the folder \"c:\\Elsewhere\" does not exist.");
    // A refused save must not create the folder it lacked.
    EXPECT_FALSE(std::filesystem::exists(Prefix().DriveC() / "Elsewhere"));
    // The same workbook is then saved without being reopened, so the refusal must not have tied it
    // to the missing folder.
    ASSERT_EQ(Put(app.Get(), id::DefaultFilePath, Arg::Str("c:\\Donnees")).hr, S_OK);
    ASSERT_EQ(Call(workbook.Get(), id::Save).hr, S_OK);
    EXPECT_TRUE(std::filesystem::is_regular_file(Prefix().DonneesFolder() / "Book1.xls"));
}

TEST_F(WorkbookFilesTest, AWorkbookBasedOnAFileIsSavedApartAndLeavesTheFileAsItWas)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")}).hr, S_OK);
    const std::filesystem::path file = Prefix().DonneesFolder() / "test.xls";
    const std::string before = Contents(file);
    // The path differs from the saved one in letter case and must still find the file. The new
    // name follows the spelling given here, hence Test1 and not test1.
    const ComPtr<IDispatch> based = CallObject(workbooks.Get(), id::Add, {Arg::Str("C:\\DONNEES\\Test.xls")});
    ASSERT_TRUE(based);
    EXPECT_EQ(TextOf(based.Get(), id::Name), "Test1");
    ASSERT_EQ(
        Put(GetObject(SheetOf(based.Get()).Get(), id::Cells, {Arg::I4(1), Arg::I4(1)}).Get(), id::Value, Arg::I4(10))
            .hr,
        S_OK);
    // Save has no file of its own to write to here, so it must go to the default folder as
    // Test1.xls rather than back to the file the workbook was based on.
    ASSERT_EQ(Call(based.Get(), id::Save).hr, S_OK);
    EXPECT_EQ(Contents(file), before);
    EXPECT_TRUE(std::filesystem::is_regular_file(
        quillmark::rtl::MapFileName(TextOf(app.Get(), id::DefaultFilePath) + "\\Test1.xls")));
}

TEST_F(WorkbookFilesTest, FormulasFromAFileKeepTheirCachedResultsUntilTheirInputsChange)
{
    // Written as another program would: a function the engine lacks, with its result cached, and
    // a second sheet the first refers to.
    wbs::WorkbookData data;
    data.AddSheet("Sheet1");
    data.AddSheet("Data");
    // Positions count from 0 with the row first: {0, 1} is B1 and {0, 2} is C1. The first argument
    // is the sheet in the order added, so 0 is Sheet1 and 1 is Data.
    data.SetCell(0, {0, 0}, wbs::Cell{16.0, "", 0});
    data.SetCell(0, {0, 1}, wbs::Cell{4.0, "=SQRT(A1)", 0});
    data.SetCell(0, {0, 2}, wbs::Cell{5.0, "=Data!A1+1", 0});
    data.SetCell(1, {0, 0}, wbs::Cell{4.0, "", 0});
    wbs::SaveXlsFile(Prefix().DonneesFolder() / "other.xls", data);

    const ComPtr<IDispatch> based = CallObject(workbooks.Get(), id::Add, {Arg::Str("c:\\Donnees\\other.xls")});
    const ComPtr<IDispatch> first = SheetOf(based.Get());
    const ComPtr<IDispatch> b1 = GetObject(first.Get(), id::Cells, {Arg::I4(1), Arg::I4(2)});
    const ComPtr<IDispatch> c1 = GetObject(first.Get(), id::Cells, {Arg::I4(1), Arg::I4(3)});
    EXPECT_EQ(Get(b1.Get(), id::Value).value->dblVal, 4.0) << "the cached result stands";
    EXPECT_EQ(Get(c1.Get(), id::Value).value->dblVal, 5.0);

    // The sheet was added as Data and is asked for as data, so the lookup by name must ignore case
    // here too.
    const ComPtr<IDispatch> dataSheet =
        GetObject(GetObject(based.Get(), id::Sheets).Get(), id::Item, {Arg::Str("data")});
    // Data!A1 goes from 4 to 10, which makes C1 10+1 = 11. B1 reads A1 of the first sheet, which
    // hasn't changed, so its cached 4 must survive this recalculation.
    ASSERT_EQ(Put(GetObject(dataSheet.Get(), id::Cells, {Arg::I4(1), Arg::I4(1)}).Get(), id::Value, Arg::I4(10)).hr,
              S_OK);
    EXPECT_EQ(Get(c1.Get(), id::Value).value->dblVal, 11.0) << "a reference across sheets is recalculated";
    EXPECT_EQ(Get(b1.Get(), id::Value).value->dblVal, 4.0) << "an untouched formula keeps its result";
}

TEST_F(WorkbookFilesTest, AFileOfConstantsTakesFormulasThatReadThem)
{
    // A workbook without formulas is opened without calculation; the first formula entered must
    // still see every constant, errors and texts included, and those changed after it.
    wbs::WorkbookData data;
    data.AddSheet("Sheet1");
    // A1 to A4 hold a number, a text, an error and a Boolean, one of each kind that the formulas
    // in column B will read.
    data.SetValue(0, {0, 0}, 16.0);
    data.SetValue(0, {1, 0}, std::string("four"));
    data.SetValue(0, {2, 0}, wbs::CellError::NA);
    data.SetValue(0, {3, 0}, true);
    wbs::SaveXlsFile(Prefix().DonneesFolder() / "constants.xls", data);

    const ComPtr<IDispatch> based = CallObject(workbooks.Get(), id::Add, {Arg::Str("c:\\Donnees\\constants.xls")});
    const ComPtr<IDispatch> first = SheetOf(based.Get());
    // Cells counts from 1 while SetValue counts from 0, so the text stored at {1, 0} is cell(2,
    // 1).
    const auto cell = [&](LONG aRow, LONG aColumn) {
        return GetObject(first.Get(), id::Cells, {Arg::I4(aRow), Arg::I4(aColumn)});
    };
    ASSERT_EQ(Put(cell(1, 2).Get(), id::Formula, Arg::Str("=A1*2")).hr, S_OK);
    ASSERT_EQ(Put(cell(2, 2).Get(), id::Formula, Arg::Str("=A2")).hr, S_OK);
    ASSERT_EQ(Put(cell(3, 2).Get(), id::Formula, Arg::Str("=A3")).hr, S_OK);
    ASSERT_EQ(Put(cell(4, 2).Get(), id::Formula, Arg::Str("=A4")).hr, S_OK);
    EXPECT_EQ(Get(cell(1, 2).Get(), id::Value).value->dblVal, 32.0);
    EXPECT_EQ(TextOf(cell(2, 2).Get(), id::Value), "four");
    // The error and the Boolean are compared through Text, their displayed form, because TextOf
    // accepts only a BSTR.
    EXPECT_EQ(TextOf(cell(3, 2).Get(), id::Text), "#N/A");
    EXPECT_EQ(TextOf(cell(4, 2).Get(), id::Text), "TRUE");
    // A1 changes after the formulas were entered, so B1 must follow it from 16*2 = 32 to 5*2 = 10.
    ASSERT_EQ(Put(cell(1, 1).Get(), id::Value, Arg::I4(5)).hr, S_OK);
    EXPECT_EQ(Get(cell(1, 2).Get(), id::Value).value->dblVal, 10.0);
}

TEST_F(WorkbookFilesTest, AFileThatCannotBeReadIsRefusedWithItsNameAndNothingIsAdded)
{
    {
        // The enclosing block closes the stream, which flushes the text to disk before the server
        // tries to read the file.
        std::ofstream notAWorkbook(Prefix().DonneesFolder() / "notes.xls");
        notAWorkbook << "just some text";
    }
    // One file doesn't exist and the other exists but is not a workbook. Only the start of each
    // message is compared, leaving the stated reason free to differ.
    const struct {
        const char* name;
        const char* expectedStart;
    } cases[] = {
        {"c:\\Donnees\\missing.xls", "Cannot open \"c:\\Donnees\\missing.xls\""},
        {"c:\\Donnees\\notes.xls", "Cannot open \"c:\\Donnees\\notes.xls\""},
    };
    for (const auto& entry : cases) {
        for (DISPID member : {id::Add, id::Open}) {
            const Answer refused = Call(workbooks.Get(), member, {Arg::Str(entry.name)});
            EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << entry.name;
            EXPECT_TRUE(refused.description.starts_with(entry.expectedStart)) << refused.description;
        }
    }
    // After four refused calls only the fixture's workbook may be counted, so a failed load must
    // not leave a half-made workbook in the collection.
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 1);
}

TEST_F(WorkbookFilesTest, OpenEditsTheFileItselfAndCloseForgetsTheWorkbook)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")}).hr, S_OK);
    ASSERT_EQ(Call(workbook.Get(), id::Close).hr, S_OK);
    // The client still holds its pointers to the workbook and the sheet. The objects behind them
    // stay callable after Close, but they answer RPC_E_DISCONNECTED instead of reaching a workbook
    // that is gone.
    EXPECT_EQ(Get(workbook.Get(), id::Name).hr, RPC_E_DISCONNECTED) << "a closed workbook's objects are gone";
    EXPECT_EQ(Get(sheet.Get(), id::Name).hr, RPC_E_DISCONNECTED);
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 0);

    // Open keeps the file's own name, test.xls, where Add would give a numbered one.
    const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), id::Open, {Arg::Str("c:\\Donnees\\test.xls")});
    EXPECT_EQ(TextOf(opened.Get(), id::Name), "test.xls");
    EXPECT_EQ(TextOf(opened.Get(), id::Path), "c:\\Donnees");
    ASSERT_EQ(
        Put(GetObject(SheetOf(opened.Get()).Get(), id::Cells, {Arg::I4(1), Arg::I4(1)}).Get(), id::Value, Arg::I4(3))
            .hr,
        S_OK);
    ASSERT_EQ(Call(opened.Get(), id::Close, {Arg::Bool(true)}).hr, S_OK) << "close, saving the changes";
    // The saved 3 is read from the file through a new workbook, since the one that was edited is
    // closed.
    const ComPtr<IDispatch> again = CallObject(workbooks.Get(), id::Add, {Arg::Str("c:\\Donnees\\test.xls")});
    const ComPtr<IDispatch> a1 = GetObject(SheetOf(again.Get()).Get(), id::Cells, {Arg::I4(1), Arg::I4(1)});
    EXPECT_EQ(Get(a1.Get(), id::Value).value->dblVal, 3.0);
}

TEST_F(WorkbookFilesTest, QuitClosesWithoutSaving)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\test.xls")}).hr, S_OK);
    const std::string before = Contents(Prefix().DonneesFolder() / "test.xls");
    // The change comes after the snapshot, so if Quit saved the workbook the 99 would alter the
    // file.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(99)).hr, S_OK);
    ASSERT_EQ(Call(app.Get(), id::Quit).hr, S_OK);
    EXPECT_EQ(Contents(Prefix().DonneesFolder() / "test.xls"), before);
}

// python3-xlwt stores no result for its formulas: they are calculated when the file is opened,
// not shown as "" until one of their inputs changes.
TEST_F(WorkbookFilesTest, FormulasAFileStoredNoResultForAreCalculatedOnOpen)
{
    const char* python = "/usr/bin/python3";
    // The interpreter is looked for first, so no shell command is run on a system that lacks that
    // path. A missing xlwt makes the import return a non-zero status and skips the test as well.
    if (!std::filesystem::exists(python) || std::system("/usr/bin/python3 -c 'import xlwt' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-xlwt is not installed";
    const std::filesystem::path file = Prefix().DonneesFolder() / "xlwt.xls";
    // The script passes through three layers of quoting. The shell argument is in double quotes,
    // so Python's strings use single ones, and the quotes around ab are escaped for both C++ and
    // the shell. Python finally sees UPPER("ab").
    const std::string script =
        std::string(python) +
        " -c \"import xlwt; b = xlwt.Workbook(); s = b.add_sheet('Sheet1'); "
        "s.write(0, 0, 4); s.write(1, 0, xlwt.Formula('A1*2+1')); s.write(2, 0, xlwt.Formula('UPPER(\\\"ab\\\")')); "
        "b.save('" +
        file.string() + "')\"";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
    const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), id::Open, {Arg::Str("c:\\Donnees\\xlwt.xls")});
    ASSERT_TRUE(opened);
    const ComPtr<IDispatch> openedSheet = SheetOf(opened.Get());
    const ComPtr<IDispatch> a2 = GetObject(openedSheet.Get(), id::Cells, {Arg::I4(2), Arg::I4(1)});
    const ComPtr<IDispatch> a3 = GetObject(openedSheet.Get(), id::Cells, {Arg::I4(3), Arg::I4(1)});
    // Rows count from 0 in xlwt, so its row 1 is A2. With 4 in A1 the result must be 4*2+1 = 9
    // with no cell having been changed.
    EXPECT_EQ(Get(a2.Get(), id::Value).value->dblVal, 9.0);
    EXPECT_EQ(TextOf(a3.Get(), id::Value), "AB");
    EXPECT_EQ(TextOf(a2.Get(), id::Formula), "=A1*2+1");
}

} // namespace
} // namespace wbs::test
