// SaveAs, SaveCopyAs and Save in every format by FileFormat code or by extension, refusals of the
// formats the server does not write, Open and Add from a template telling the format from the
// content, and what the server reports dropped.

#include "tests/Server/ServerFixture.h"

#include "Server/Xls/XlsFile.h"
#include "Server/Xlsx/XlsxWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace wbs::test {
namespace {

using FileFormatsTest = ServerTest;

// The tests call members by their dispatch ids; the ids here are written out, while the others
// come from the id namespace. An id that does not match the server's would reach another member or
// none, and the tests would then judge the wrong answer.
constexpr DISPID kSaveCopyAs = 175;
constexpr DISPID kFileFormat = 288;
constexpr DISPID kDroppedContent = 0x00010001;
// Value2 hands back a date as its plain serial number in a double, where Value gives a VT_DATE.
// The date checks below use it whenever the number stored in the cell is what matters.
constexpr DISPID kValue2 = 1388;

// Reads in binary mode so that line ends and byte order marks arrive exactly as written, since the
// tests compare them byte for byte. A file that cannot be opened gives an empty string, not an
// error.
std::string Contents(const std::filesystem::path& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A failed call is recorded without ending the test, and an answer that is not a BSTR comes back
// as a placeholder text. The caller's comparison then fails readably instead of reading the wrong
// member of the VARIANT's union.
std::string TextOf(IDispatch* anObject, DISPID aMember)
{
    const Answer answer = Get(anObject, aMember);
    EXPECT_EQ(answer.hr, S_OK) << answer.description;
    return answer.value->vt == VT_BSTR ? Narrow(answer.value->bstrVal) : std::string("<not a text>");
}

// What the file's first bytes say it is.
std::string KindOfContent(const std::string& aBytes)
{
    // The signature of an OLE compound file, the container of the xls format. These marks are
    // plain literals without a zero byte, which starts_with needs because it measures such a
    // literal up to the first zero.
    if (aBytes.starts_with("\xD0\xCF\x11\xE0"))
        return "compound file";
    // The signature of a zip entry's local header, with which an xlsx package begins.
    if (aBytes.starts_with("PK\x03\x04"))
        return "zip";
    if (aBytes.starts_with("\xEF\xBB\xBF"))
        return "UTF-8 text";
    // The byte order mark of little-endian UTF-16.
    if (aBytes.starts_with("\xFF\xFE"))
        return "UTF-16 text";
    // Bytes with none of the marks count as text, and so does an empty string.
    return "text";
}

// Starts each test with A1 = 10, B1 = the text cafe, "x" and A2 = A1*2, which is 20. B2 stays
// empty, so the second line of a saved csv is "20," with nothing after the separator. The expected
// texts below depend on exactly these cells.
class FilledWorkbook : public FileFormatsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the writes below work on the workbook it sets up. A
        // fatal failure in SetUp keeps the test's body from running on half-filled cells.
        FileFormatsTest::SetUp();
        ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(10)).hr, S_OK);
        // The comma and the quotes are there to force quoting: in a csv the field has to be
        // enclosed in quotes and its own quotes doubled, giving "cafe, ""x""".
        ASSERT_EQ(Put(Cell(1, 2).Get(), id::Value, Arg::Str("cafe, \"x\"")).hr, S_OK);
        ASSERT_EQ(Put(Cell(2, 1).Get(), id::Formula, Arg::Str("=A1*2")).hr, S_OK);
    }

    std::filesystem::path Donnees(const std::string& aName) const { return Prefix().DonneesFolder() / aName; }
};

// One SaveAs call and what it must leave behind. Without fileFormat the call passes the path
// alone, so the extension has to decide. fileFormatAfter is what the workbook reports afterwards,
// which can differ from the code that was asked for.
struct SaveCase {
    const char* name;
    const char* file;
    std::optional<LONG> fileFormat;
    const char* content;
    LONG fileFormatAfter;
    const char* text; // the text formats' content after the mark, "" for the others
};

// The cases run in order on one workbook, so each SaveAs starts from the name and format the one
// before it left. That is why "b.xlsx" without a code also shows that the extension decides rather
// than the current format, which is 56 by then.
TEST_F(FilledWorkbook, SaveAsWritesTheFormatItsCodeOrElseItsExtensionNames)
{
    // Several codes end in the same format and read back as one code: -4143 and 39 become 56, 23
    // becomes 6, and 20 becomes -4158. The tab-separated text quotes B1 just as the csv does, and
    // its second line ends in a tab for the empty B2.
    const std::vector<SaveCase> cases = {
        {"xls by extension", "a.xls", std::nullopt, "compound file", 56, ""},
        {"xlsx by extension", "b.xlsx", std::nullopt, "zip", 51, ""},
        {"csv by extension", "c.csv", std::nullopt, "text", 6, "10,\"cafe, \"\"x\"\"\"\r\n20,\r\n"},
        {"txt by extension", "d.txt", std::nullopt, "text", -4158, "10\t\"cafe, \"\"x\"\"\"\r\n20\t\r\n"},
        {"xlWorkbookNormal", "e.dat", -4143, "compound file", 56, ""},
        {"xlExcel8", "f.xls", 56, "compound file", 56, ""},
        {"xlExcel7 written as 97-2003", "g.xls", 39, "compound file", 56, ""},
        {"xlOpenXMLWorkbook", "h.xlsx", 51, "zip", 51, ""},
        {"the code wins over the extension", "i.xls", 51, "zip", 51, ""},
        {"xlCSV", "j.csv", 6, "text", 6, ""},
        {"xlCSVWindows", "k.csv", 23, "text", 6, ""},
        {"xlCSVUTF8", "l.csv", 62, "UTF-8 text", 62, "10,\"cafe, \"\"x\"\"\"\r\n20,\r\n"},
        {"xlUnicodeText", "m.txt", 42, "UTF-16 text", 42, ""},
        {"xlCurrentPlatformText", "n.txt", -4158, "text", -4158, ""},
        {"xlTextWindows", "o.txt", 20, "text", -4158, ""},
    };
    for (const SaveCase& test : cases) {
        std::vector<Arg> arguments{Arg::Str(std::string("c:\\Donnees\\") + test.file)};
        // The format is left out altogether when the case has none, rather than passed as some
        // default value, because an absent argument is what the extension cases test.
        if (test.fileFormat)
            arguments.push_back(Arg::I4(*test.fileFormat));
        const Answer saved = Call(workbook.Get(), id::SaveAs, arguments);
        ASSERT_EQ(saved.hr, S_OK) << test.name << ": " << saved.description;
        const std::string bytes = Contents(Donnees(test.file));
        EXPECT_EQ(KindOfContent(bytes), test.content) << test.name;
        EXPECT_EQ(LongOf(Get(workbook.Get(), kFileFormat)), test.fileFormatAfter) << test.name;
        EXPECT_EQ(TextOf(workbook.Get(), id::Name), test.file) << test.name;
        // An empty expected text skips the comparison, so the binary formats and the text cases
        // that give no text are judged by their first bytes and reported format alone.
        if (*test.text) {
            // The UTF-8 mark is three bytes long and is cut off before comparing, so the same
            // expected text serves "c.csv" without a mark and "l.csv" with one.
            EXPECT_EQ(bytes.substr(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0), test.text) << test.name;
        }
    }
}

// Each code uses the same file name, and the file's absence is checked after each call, so a file
// left by one refusal would show at once under its own code.
TEST_F(FilledWorkbook, AFormatTheServerCannotWriteIsRefusedAndNothingIsWritten)
{
    for (const LONG code : {50, 52, 60, 44, 46, 17, 12345}) {
        const Answer refused = Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\refused.out"), Arg::I4(code)});
        EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << code;
        EXPECT_EQ(refused.description, "SaveAs method of Workbook class failed") << code;
        EXPECT_FALSE(std::filesystem::exists(Donnees("refused.out"))) << code;
    }
    // Book1 is the name from before the first save. It would have changed if a refused SaveAs had
    // renamed the workbook before failing.
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "Book1") << "the workbook keeps its name";
}

TEST_F(FilledWorkbook, ANameWithoutAnExtensionGetsTheFormatsOwn)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\plain"), Arg::I4(51)}).hr, S_OK);
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "plain.xlsx");
    // The same bare name is given again while the workbook is called plain.xlsx. The result must
    // be plain.csv, so the extension is added to the name in the call and not to the workbook's
    // current one.
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\plain"), Arg::I4(6)}).hr, S_OK);
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "plain.csv");
    EXPECT_EQ(KindOfContent(Contents(Donnees("plain.csv"))), "text");
}

// Save takes no path or format and so has to reuse those of the last SaveAs, here kept.csv as csv.
// SaveCopyAs picks the format for its own file and must leave the workbook's name, format and
// unsaved state alone.
TEST_F(FilledWorkbook, SaveKeepsTheFormatSavedAsAndSaveCopyAsLeavesTheWorkbookAsItWas)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\kept.csv")}).hr, S_OK);
    ASSERT_EQ(Put(Cell(3, 1).Get(), id::Value, Arg::I4(5)).hr, S_OK);
    ASSERT_EQ(Call(workbook.Get(), id::Save).hr, S_OK);
    // The third line comes from A3 = 5, written after the SaveAs, so it proves that Save wrote the
    // file again. Its trailing comma stands for the empty B3.
    EXPECT_EQ(Contents(Donnees("kept.csv")), "10,\"cafe, \"\"x\"\"\"\r\n20,\r\n5,\r\n");

    // This edit makes the workbook unsaved again after the Save above. Without it, the last check
    // could not tell whether SaveCopyAs had marked the workbook as saved.
    ASSERT_EQ(Put(Cell(3, 1).Get(), id::Value, Arg::I4(6)).hr, S_OK);
    const Answer copied = Call(workbook.Get(), kSaveCopyAs, {Arg::Str("c:\\Donnees\\copy.xlsx")});
    ASSERT_EQ(copied.hr, S_OK) << copied.description;
    EXPECT_EQ(KindOfContent(Contents(Donnees("copy.xlsx"))), "zip") << "the copy's own extension";
    EXPECT_EQ(TextOf(workbook.Get(), id::Name), "kept.csv");
    EXPECT_EQ(LongOf(Get(workbook.Get(), kFileFormat)), 6);
    EXPECT_EQ(Get(workbook.Get(), id::Saved).value->boolVal, VARIANT_FALSE);
}

// Each saved file is also copied under an extension that contradicts or hides its format, so an
// Open that went by the name would report something other than 51 for misnamed.xls or 42 for
// unicode.dat.
TEST_F(FilledWorkbook, OpenTellsTheFormatFromTheContentAndReadsItBack)
{
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\back.xlsx")}).hr, S_OK);
    // The copy is made right after its SaveAs, once the file is on disk. copy_file throws if the
    // target exists, so the folder must not already hold these names.
    std::filesystem::copy_file(Donnees("back.xlsx"), Donnees("misnamed.xls"));
    ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\back.txt"), Arg::I4(42)}).hr, S_OK);
    std::filesystem::copy_file(Donnees("back.txt"), Donnees("unicode.dat"));
    for (const auto& [file, format] : std::vector<std::pair<std::string, LONG>>{
             {"back.xlsx", 51}, {"misnamed.xls", 51}, {"back.txt", 42}, {"unicode.dat", 42}}) {
        const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), 1923, {Arg::Str("c:\\Donnees\\" + file)});
        ASSERT_TRUE(opened) << file;
        EXPECT_EQ(LongOf(Get(opened.Get(), kFileFormat)), format) << file;
        const ComPtr<IDispatch> sheets = GetObject(opened.Get(), id::Sheets);
        const ComPtr<IDispatch> first = GetObject(sheets.Get(), id::Item, {Arg::I4(1)});
        const ComPtr<IDispatch> b1 = GetObject(first.Get(), id::Cells, {Arg::I4(1), Arg::I4(2)});
        // B1 has to come back without the enclosing quotes and with the doubled ones single again,
        // from the text files as well as from the package.
        EXPECT_EQ(TextOf(b1.Get(), id::Value), "cafe, \"x\"") << file;
        const ComPtr<IDispatch> a2 = GetObject(first.Get(), id::Cells, {Arg::I4(2), Arg::I4(1)});
        EXPECT_EQ(Get(a2.Get(), id::Value).value->dblVal, 20.0) << file;
        // An empty text here means that the server reports nothing dropped from the file.
        EXPECT_EQ(TextOf(opened.Get(), kDroppedContent), "") << file;
    }
}

// Fields are converted as if they were typed in: "1,234" becomes the number 1234, 2024-01-15 a
// date, =A2*2 a live formula worth 2468, and TRUE a boolean. The sheet takes the file's name
// without its extension.
TEST_F(FileFormatsTest, ACsvOpensIntoOneSheetNamedAfterTheFileWithTheApplicationsConversions)
{
    // The stream is a temporary that ends with the statement, which flushes and closes the file
    // before the server opens it.
    std::ofstream(Prefix().DonneesFolder() / "sales.csv", std::ios::binary)
        << "amount,when\r\n\"1,234\",2024-01-15\r\n=A2*2,TRUE\r\n";
    const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), 1923, {Arg::Str("c:\\Donnees\\sales.csv")});
    ASSERT_TRUE(opened);
    EXPECT_EQ(LongOf(Get(opened.Get(), kFileFormat)), 6);
    const ComPtr<IDispatch> sheets = GetObject(opened.Get(), id::Sheets);
    EXPECT_EQ(LongOf(Get(sheets.Get(), id::Count)), 1);
    const ComPtr<IDispatch> first = GetObject(sheets.Get(), id::Item, {Arg::Str("sales")});
    ASSERT_TRUE(first);
    EXPECT_EQ(Get(GetObject(first.Get(), id::Cells, {Arg::I4(2), Arg::I4(1)}).Get(), id::Value).value->dblVal, 1234.0);
    // 45306 is the serial number of 2024-01-15 in the 1900 date system: 2024-01-01 is 45292, and
    // 14 days follow.
    EXPECT_EQ(Get(GetObject(first.Get(), id::Cells, {Arg::I4(2), Arg::I4(2)}).Get(), kValue2).value->dblVal, 45306.0);
    EXPECT_EQ(TextOf(GetObject(first.Get(), id::Cells, {Arg::I4(3), Arg::I4(1)}).Get(), id::Formula), "=A2*2");
    EXPECT_EQ(Get(GetObject(first.Get(), id::Cells, {Arg::I4(3), Arg::I4(1)}).Get(), id::Value).value->dblVal, 2468.0);
    EXPECT_EQ(Get(GetObject(first.Get(), id::Cells, {Arg::I4(3), Arg::I4(2)}).Get(), id::Value).value->boolVal,
              VARIANT_TRUE);
}

TEST_F(FileFormatsTest, AFileThatIsNotItsFormatIsRefusedWithTheReason)
{
    // The content starts like a zip, so it is taken for a package and fails when read as one. The
    // space after \x04 is needed: a hex escape runs on through hex digits, and the b of "but" is
    // one.
    std::ofstream(Prefix().DonneesFolder() / "fake.xlsx", std::ios::binary) << "PK\x03\x04 but no archive";
    const Answer fake = Call(workbooks.Get(), 1923, {Arg::Str("c:\\Donnees\\fake.xlsx")});
    EXPECT_EQ(fake.hr, DISP_E_EXCEPTION);
    // rfind with position 0 matches at the start of the text or not at all. The wording of the
    // reason after the colon is left open.
    EXPECT_EQ(fake.description.rfind("Cannot open \"c:\\Donnees\\fake.xlsx\": ", 0), 0u) << fake.description;
    const Answer add = Call(workbooks.Get(), id::Add, {Arg::Str("c:\\Donnees\\fake.xlsx")});
    EXPECT_EQ(add.hr, DISP_E_EXCEPTION) << "Add from a template reads as Open does";

    // A package whose directory declares a 4 GB entry (the allocation liborcus would make at once).
    WorkbookData one;
    one.AddSheet("Sheet1");
    std::string hostile = xlsx::WriteXlsx(one);
    // PK\x01\x02 opens an entry's header in the zip's central directory. The first one found
    // belongs to [Content_Types].xml, the entry that the expected message names.
    const std::size_t entry = hostile.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(entry, std::string::npos);
    // The compressed size sits 20 bytes into the directory header, four bytes in little-endian
    // order, so these make 0xFA0000F0, or 4194304240 bytes. The explicit length 4 is needed
    // because the literal holds zero bytes, at which the string would otherwise end.
    hostile.replace(entry + 20, 4, std::string("\xF0\x00\x00\xFA", 4));
    std::ofstream(Prefix().DonneesFolder() / "hostile.xlsx", std::ios::binary) << hostile;
    // Counted after the refusals above and just before the call, so the comparison at the end
    // concerns this Open alone.
    const long before = LongOf(Get(workbooks.Get(), id::Count));
    const Answer refused = Call(workbooks.Get(), 1923, {Arg::Str("c:\\Donnees\\hostile.xlsx")});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.description, "Cannot open \"c:\\Donnees\\hostile.xlsx\": the zip archive's entry "
                                   "\"[Content_Types].xml\" lies outside the file");
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), before) << "nothing is added";
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// A workbook in the 1904 date system, as another program would have written it.
TEST_F(FileFormatsTest, TheDateFunctionsOfA1904WorkbookCountFromIts1904)
{
    WorkbookData data;
    data.AddSheet("Dates");
    data.date1904 = true;
    // Sheet, row and column count from zero here, while Cells counts from one, so {0, 0} is A1 and
    // {1, 0} is the cell read as row 2. Serial 0 is 1904-01-01 in this date system.
    data.SetCell(0, {0, 0}, wbs::Cell{0.0, {}, 0});
    // The formula cells carry no value, so what the checks read has to be computed by the server
    // after opening.
    data.SetCell(0, {1, 0}, wbs::Cell{{}, "=YEAR(A1)", 0});
    data.SetCell(0, {2, 0}, wbs::Cell{{}, "=DATE(1904,1,2)", 0});
    data.SetCell(0, {3, 0}, wbs::Cell{{}, "=TEXT(A1,\"yyyy-mm-dd\")", 0});
    data.SetCell(0, {4, 0}, wbs::Cell{{}, "=DATE(1903,12,31)", 0});
    // The cell at {5, 0} refers to this format by index 1, so it must be the second in the list;
    // index 0 is the one the other cells use.
    data.formats.push_back(CellFormat{0, false, 0xFFFFFF, "m/d/yyyy"});
    data.SetCell(0, {5, 0}, wbs::Cell{1.0, {}, 1});
    std::ofstream(Prefix().DonneesFolder() / "dates.xlsx", std::ios::binary) << xlsx::WriteXlsx(data);
    const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), 1923, {Arg::Str("c:\\Donnees\\dates.xlsx")});
    ASSERT_TRUE(opened);
    const ComPtr<IDispatch> dates = GetObject(GetObject(opened.Get(), id::Sheets).Get(), id::Item, {Arg::I4(1)});
    const auto cell = [&](LONG aRow) { return GetObject(dates.Get(), id::Cells, {Arg::I4(aRow), Arg::I4(1)}); };
    EXPECT_EQ(Get(cell(2).Get(), id::Value).value->dblVal, 1904.0);
    EXPECT_EQ(Get(cell(3).Get(), kValue2).value->dblVal, 1.0);
    EXPECT_EQ(TextOf(cell(4).Get(), id::Value), "1904-01-01");
    EXPECT_EQ(Get(cell(5).Get(), id::Value).value->vt, VT_ERROR) << "before the system's first day";

    // A date cell shows, reads and takes the day it is.
    EXPECT_EQ(TextOf(cell(6).Get(), id::Text), "1/2/1904");
    const Answer date = Get(cell(6).Get(), id::Value);
    EXPECT_EQ(date.value->vt, VT_DATE);
    // 1904-01-01 is 1462 days after 1899-12-30, and the cell's serial 1 adds one day: 1463. Value
    // converts between the two counts, while Value2 gives the stored serial.
    EXPECT_EQ(date.value->date, 1463.0) << "an OLE date counts from 1899-12-30";
    Arg written = Arg::Of(VT_DATE);
    // The way back: 1464 less 1462 is 2, the serial expected in the cell, which is 1904-01-03.
    written.Get().date = 1464.0;
    ASSERT_EQ(Put(cell(6).Get(), id::Value, written).hr, S_OK);
    EXPECT_EQ(Get(cell(6).Get(), kValue2).value->dblVal, 2.0);
    ASSERT_EQ(Call(opened.Get(), id::SaveAs, {Arg::Str("c:\\Donnees\\dates.csv")}).hr, S_OK);
    std::ifstream csv(Prefix().DonneesFolder() / "dates.csv", std::ios::binary);
    std::ostringstream text;
    text << csv.rdbuf();
    // The csv holds the date as the cell shows it, not its serial number. The search is for the
    // text anywhere, since the other rows are in the file too.
    EXPECT_NE(text.str().find("1/3/1904"), std::string::npos) << text.str();
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// The names a file defines, through each format that keeps them: constants, references and
// calculations (a name using a name too), a sheet's own name beside the workbook's of the same
// text, each sheet's formulas seeing the right one.
TEST_F(FileFormatsTest, FormulasComputeTheDefinedNamesAFileDefines)
{
    WorkbookData data;
    data.AddSheet("Data");
    data.AddSheet("Other");
    // Data!A1:A3 become 1, 2 and 3, and Other!A1 below becomes 100, a value far enough off to show
    // which sheet a name was resolved on.
    for (std::uint32_t row = 0; row < 3; ++row)
        data.SetCell(0, {row, 0}, wbs::Cell{row + 1.0, {}, 0});
    data.SetCell(1, {0, 0}, wbs::Cell{100.0, {}, 0});
    // The third field is the zero-based index of the sheet that owns the name, or nullopt for the
    // workbook. Local exists in both scopes: sheet 1, Other, sees 100 and Data sees 3. Sum has the
    // text of a function, but without parentheses it must be read as the name.
    data.names = {DefinedName{"Rate", "=0.5", std::nullopt, false},
                  DefinedName{"Amounts", "=Data!$A$1:$A$3", std::nullopt, false},
                  DefinedName{"Local", "=Other!$A$1", 1, false},
                  DefinedName{"Local", "=Data!$A$3", std::nullopt, false},
                  DefinedName{"Sum", "=SUM(Data!$A$1:$A$3)", std::nullopt, false},
                  DefinedName{"Double", "=Data!$A$1*2", std::nullopt, false},
                  DefinedName{"Chain", "=Double+Rate", std::nullopt, false},
                  DefinedName{"Loop", "=Loop+1", std::nullopt, false}};
    // With the amounts 1, 2 and 3 this is 6 * 0.5 = 3. Double is 2, so Chain is 2 + 0.5 = 2.5.
    data.SetCell(0, {0, 1}, wbs::Cell{{}, "=SUM(Amounts)*Rate", 0});
    data.SetCell(0, {1, 1}, wbs::Cell{{}, "=Local", 0});
    data.SetCell(1, {1, 0}, wbs::Cell{{}, "=Local", 0});
    data.SetCell(0, {2, 1}, wbs::Cell{{}, "=Sum", 0});
    data.SetCell(0, {3, 1}, wbs::Cell{{}, "=Nowhere", 0});
    data.SetCell(0, {4, 1}, wbs::Cell{{}, "=Double*10", 0});
    data.SetCell(0, {5, 1}, wbs::Cell{{}, "=Chain", 0});
    data.SetCell(0, {6, 1}, wbs::Cell{{}, "=Loop", 0});
    // Amounts * Double is {1, 2, 3} times 2, whose sum is 12.
    data.SetCell(0, {7, 1}, wbs::Cell{{}, "=SUMPRODUCT(Amounts*Double)", 0});
    for (const char* file : {"names.xlsx", "names.xls"}) {
        SCOPED_TRACE(file);
        // The same data goes out through both writers, so both files must satisfy the same checks.
        // The test for ".xls" is false for names.xlsx, whose name ends in "xlsx".
        std::ofstream(Prefix().DonneesFolder() / file, std::ios::binary)
            << (std::string_view(file).ends_with(".xls") ? WriteXls(data) : xlsx::WriteXlsx(data));
        const ComPtr<IDispatch> opened =
            CallObject(workbooks.Get(), 1923, {Arg::Str(std::string("c:\\Donnees\\") + file)});
        ASSERT_TRUE(opened);
        const ComPtr<IDispatch> sheets = GetObject(opened.Get(), id::Sheets);
        // Takes sheet, row and column counted from one, so value(2, 2, 1) is Other!A2. Each call
        // fetches the cell again, so the same lambda serves after the change below.
        const auto value = [&](LONG aSheet, LONG aRow, LONG aColumn) {
            const ComPtr<IDispatch> target = GetObject(sheets.Get(), id::Item, {Arg::I4(aSheet)});
            return Get(GetObject(target.Get(), id::Cells, {Arg::I4(aRow), Arg::I4(aColumn)}).Get(), id::Value);
        };
        EXPECT_EQ(value(1, 1, 2).value->dblVal, 3.0) << "a range and a constant";
        EXPECT_EQ(value(1, 2, 2).value->dblVal, 3.0) << "the workbook's name";
        EXPECT_EQ(value(2, 2, 1).value->dblVal, 100.0) << "the sheet's own name first";
        EXPECT_EQ(value(1, 3, 2).value->dblVal, 6.0) << "a name defined as a calculation";
        EXPECT_EQ(value(1, 4, 2).value->vt, VT_ERROR) << "an undefined name";
        EXPECT_EQ(value(1, 5, 2).value->dblVal, 20.0) << "a calculation inside a formula";
        EXPECT_EQ(value(1, 6, 2).value->dblVal, 2.5) << "a name defined by names";
        const auto loop = value(1, 7, 2);
        EXPECT_TRUE(loop.value->vt == VT_ERROR && loop.value->scode == static_cast<SCODE>(0x800A07ED))
            << "a name defined by itself is #NAME?";
        EXPECT_EQ(value(1, 8, 2).value->dblVal, 12.0)
            << "a calculation taken element by element where its function asks for arrays";

        // A change to what a name stands for reaches the formulas using it.
        const ComPtr<IDispatch> first = GetObject(sheets.Get(), id::Item, {Arg::I4(1)});
        // With A1 = 11 the amounts add up to 16, half of which is 8, and Chain becomes 22 + 0.5.
        // The change stays in the opened workbook; the data for the next file still has 1.
        ASSERT_EQ(Put(GetObject(first.Get(), id::Cells, {Arg::I4(1), Arg::I4(1)}).Get(), id::Value, Arg::I4(11)).hr,
                  S_OK);
        EXPECT_EQ(value(1, 1, 2).value->dblVal, 8.0);
        EXPECT_EQ(value(1, 3, 2).value->dblVal, 16.0);
        EXPECT_EQ(value(1, 6, 2).value->dblVal, 22.5);
    }
}

} // namespace
} // namespace wbs::test
