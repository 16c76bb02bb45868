// Saving and loading .xls files: atomic saves, and messages that name the file and the reason.

#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using test::Constant;
using test::Formula;
using test::OneSheet;

// Each test works in a folder of its own under the system's temporary directory, made before the
// test and removed after it, so the test can count what a save leaves behind. Workbooks go out
// through SaveXlsFile and come back through LoadXlsFile, or as raw bytes through Content.
// MessageOf turns a thrown FileError into text, so messages are compared as the user would read
// them. Where a call takes one more string, that name stands in the message instead of the real
// path.
class XlsFile : public ::testing::Test {
protected:
    fs::path FFolder;

    void SetUp() override
    {
        // The process id keeps runs side by side apart, and the test's name keeps apart the tests
        // of one process.
        FFolder = fs::temp_directory_path() / ("xls-file-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, and its files would upset
        // the directory counts.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    static std::string Content(const fs::path& aPath)
    {
        std::ifstream in(aPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Only FileError is caught: any other exception leaves here and fails the test. The text for
    // no error matches none of the expected messages.
    static std::string MessageOf(const std::function<void()>& aAction)
    {
        try {
            aAction();
        } catch (const FileError& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(XlsFile, SavedWorkbookLoadsBack)
{
    const WorkbookData workbook = OneSheet({{{0, 0}, Constant(10.0)}, {{1, 0}, Formula("=A1*2", 20.0)}});
    const fs::path path = FFolder / "book.xls";
    SaveXlsFile(path, workbook);
    // The file holds the writer's bytes unchanged, which also needs WriteXls to give the same
    // bytes for the same workbook twice.
    EXPECT_EQ(Content(path), WriteXls(workbook));
    EXPECT_EQ(test::CellsOf(LoadXlsFile(path), 0), test::CellsOf(workbook, 0));
    // Nothing but the file stays in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

TEST_F(XlsFile, SavingIntoAMissingFolderNamesTheFileAndCarriesTheCode)
{
    const fs::path path = FFolder / "Donnees" / "test.xls";
    EXPECT_EQ(MessageOf([&] { SaveXlsFile(path, OneSheet({})); }),
              "Cannot save \"" + path.string() + "\": no such file or directory");
    // Written out instead of using MessageOf, which returns the text alone and loses the error
    // code.
    try {
        SaveXlsFile(path, OneSheet({}), "c:\\Donnees\\test.xls");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot save \"c:\\Donnees\\test.xls\": no such file or directory");
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory) << "callers word their messages from the code";
    }
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(XlsFile, AFailedSaveLeavesTheEarlierFileAsItWas)
{
    const fs::path path = FFolder / "test.xls";
    SaveXlsFile(path, OneSheet({{{0, 0}, Constant(std::string("earlier"))}}));
    const std::string earlier = Content(path);

    const std::string refused = MessageOf([&] {
        // Row 4, column 2 counted from zero is C5, the cell the message names.
        SaveXlsFile(path, OneSheet({{{4, 2}, Formula("=Nowhere!A1", 0.0)}}), "c:\\test.xls");
    });
    EXPECT_EQ(refused, "Cannot save \"c:\\test.xls\": the formula =Nowhere!A1 of cell Sheet1!C5 cannot be stored: the "
                       "sheet Nowhere does not exist")
        << refused;
    EXPECT_EQ(Content(path), earlier);

    // A failure of the file system itself: the name is taken by a folder.
    const fs::path folder = FFolder / "taken.xls";
    fs::create_directory(folder);
    // Only the start is compared, as the reason after it comes from the file system.
    EXPECT_NE(MessageOf([&] { SaveXlsFile(folder, OneSheet({})); }).find("Cannot save \"" + folder.string() + "\": "),
              std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 2); // no temporary file left
}

TEST_F(XlsFile, LoadingRefusalsNameTheFileAndTheReason)
{
    const fs::path text = FFolder / "notes.xls";
    std::ofstream(text) << "just some text\n";
    const fs::path empty = FFolder / "empty.xls";
    // The braces matter: with parentheses this line would declare a stream named empty and create
    // no file.
    std::ofstream{empty};
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {FFolder / "missing.xls", "the file does not exist"},
        {FFolder, "it is a folder, not a file"},
        {text, "the file is not an Excel 97-2003 workbook (it has no compound file signature)"},
        {empty, "the file is empty"},
    };
    for (const auto& [path, reason] : cases)
        EXPECT_EQ(MessageOf([&] { LoadXlsFile(path); }), "Cannot open \"" + path.string() + "\": " + reason);
    EXPECT_EQ(MessageOf([&] { LoadXlsFile(text, "c:\\notes.xls"); }).rfind("Cannot open \"c:\\notes.xls\": ", 0), 0u);
}

} // namespace
} // namespace wbs::test
