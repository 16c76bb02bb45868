// SaveAs, Add and Open against every kind of target and name a client may give: links, read-only
// files, FIFOs, devices, files standing for folders, names Windows refuses, relative names and
// names without an extension.

#include "tests/Server/ServerFixture.h"

#include "Platform/Rtl/FileNames.h"
#include "tests/Support/TemporaryDirectory.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using WorkbookFileKindsTest = ServerTest;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string Contents(const fs::path& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The result and the type are checked before bstrVal is read, since it is valid only for a
// VT_BSTR. Otherwise the placeholder text makes the comparison fail readably.
std::string TextOf(IDispatch* anObject, DISPID aMember)
{
    const Answer answer = Get(anObject, aMember);
    return answer.hr == S_OK && answer.value->vt == VT_BSTR ? Narrow(answer.value->bstrVal) : "<no text>";
}

// The working folder changed for as long as the object lives.
class WorkingFolder {
public:
    // The old folder is stored by the initialiser, before the body changes it; the other way round
    // there would be nothing to go back to.
    explicit WorkingFolder(const fs::path& aFolder) : mPrevious(fs::current_path()) { fs::current_path(aFolder); }
    // A copy would switch the folder back when it dies, while the first object is still in use.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    // Runs on an early return too, such as a failed ASSERT, which matters because the working
    // folder belongs to the whole process and so to later tests.
    ~WorkingFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

// One row of the table: arrange prepares the folder, SaveAs is called with fileName, then check
// looks at what is left. Either function may be nullptr and is then skipped.
struct SaveAsCase {
    const char* name;
    const char* fileName;                         // given to SaveAs
    std::function<void(const fs::path&)> arrange; // in the Donnees folder
    const char* refusal;                          // nullptr: saved
    std::function<void(const fs::path&)> check;   // the Donnees folder afterwards
};

TEST_F(WorkbookFileKindsTest, SaveAsWritesThroughLinksAndRefusesWhatWindowsRefuses)
{
    // Lies outside the prefix and has to live as long as the table, because two of its lambdas
    // hold a reference to elsewhere.
    quillmark::test::TTemporaryDirectory outside{"quillmark-outside"};
    const fs::path elsewhere = outside.Path();
    const SaveAsCase cases[] = {
        {"a link to a file in the drive: the file is written, the link stays", "c:\\Donnees\\link.xls",
         [](const fs::path& d) {
             // The temporary stream closes at the end of the statement, so "old" is on disk before
             // the save. The link to it is relative and stays within the folder.
             std::ofstream(d / "target.xls") << "old";
             fs::create_symlink("target.xls", d / "link.xls");
         },
         nullptr,
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "link.xls"));
             // These bytes open a compound file, the container of the .xls format, so "old" was
             // replaced in the target and not in the link.
             EXPECT_EQ(Contents(d / "target.xls").substr(0, 4), "\xD0\xCF\x11\xE0");
         }},
        {"a read-only file", "c:\\Donnees\\locked.xls",
         [](const fs::path& d) {
             std::ofstream(d / "locked.xls") << "locked";
             fs::permissions(d / "locked.xls", fs::perms::owner_read);
         },
         "Cannot access read-only document \"c:\\Donnees\\locked.xls\".",
         [](const fs::path& d) { EXPECT_EQ(Contents(d / "locked.xls"), "locked"); }},
        {"a FIFO", "c:\\Donnees\\fifo.xls",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "fifo.xls").c_str(), 0644), 0); },
         "Cannot save \"c:\\Donnees\\fifo.xls\": it is a named pipe (FIFO), not a file.",
         [](const fs::path& d) { EXPECT_EQ(fs::symlink_status(d / "fifo.xls").type(), fs::file_type::fifo); }},
        {"a link to a device", "c:\\Donnees\\null.xls",
         [](const fs::path& d) { fs::create_symlink("/dev/null", d / "null.xls"); },
         "Cannot save \"c:\\Donnees\\null.xls\": a symbolic link leads outside the prefix.",
         [](const fs::path&) { EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character); }},
        {"a folder that links out of the prefix", "c:\\Donnees\\Escape\\x.xls",
         [&elsewhere](const fs::path& d) { fs::create_directory_symlink(elsewhere, d / "Escape"); },
         "Cannot save \"c:\\Donnees\\Escape\\x.xls\": a symbolic link leads outside the prefix.",
         [&elsewhere](const fs::path&) { EXPECT_FALSE(fs::exists(elsewhere / "x.xls")); }},
        {"a file standing for the folder", "c:\\Donnees\\plain.txt\\book.xls",
         [](const fs::path& d) { std::ofstream(d / "plain.txt") << "plain"; },
         "Cannot save \"c:\\Donnees\\plain.txt\\book.xls\": \"c:\\Donnees\\plain.txt\" is a file, not a folder.",
         [](const fs::path& d) { EXPECT_EQ(Contents(d / "plain.txt"), "plain"); }},
        {"a file standing for a folder higher up", "c:\\Donnees\\plain.txt\\deeper\\book.xls",
         [](const fs::path& d) { std::ofstream(d / "plain.txt") << "plain"; },
         "Cannot save \"c:\\Donnees\\plain.txt\\deeper\\book.xls\": \"c:\\Donnees\\plain.txt\" is a file, not a "
         "folder.",
         nullptr},
        {"a folder of that name", "c:\\Donnees\\folder.xls",
         [](const fs::path& d) { fs::create_directory(d / "folder.xls"); },
         "Cannot save \"c:\\Donnees\\folder.xls\": a folder of that name exists.", nullptr},
        {"a network name", "\\\\server\\share\\x.xls", nullptr,
         "Cannot save \"\\\\server\\share\\x.xls\": network names are not available.", nullptr},
        {"a device name", "\\\\.\\C:\\x.xls", nullptr, "Cannot save \"\\\\.\\C:\\x.xls\": the file name is not valid.",
         nullptr},
        {"a reserved name", "c:\\Donnees\\CON", nullptr,
         "Cannot save \"c:\\Donnees\\CON\": the file name is not valid.",
         [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "CON.xls")); }},
        {"a reserved name with an extension", "c:\\Donnees\\nul.xls", nullptr,
         "Cannot save \"c:\\Donnees\\nul.xls\": the file name is not valid.", nullptr},
        {"a forbidden character", "c:\\Donnees\\what?.xls", nullptr,
         "Cannot save \"c:\\Donnees\\what?.xls\": the file name is not valid.", nullptr},
    };
    // The same workbook goes through every case, so a refused save must leave it fit for the next
    // one.
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path donnees = Prefix().DonneesFolder();
        // Empties the folder, so that files and links from one case cannot decide the next.
        for (const auto& entry : fs::directory_iterator(donnees)) {
            // Permissions follow a link to its target, which would touch /dev/null or the outside
            // folder, so links are left out. remove_all deletes the link itself and not what it
            // points to.
            if (!fs::is_symlink(entry.path()))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(entry.path());
        }
        // Calling an empty std::function throws, and the rows with nullptr here hold just that.
        if (c.arrange)
            c.arrange(donnees);
        const Answer saved = Call(workbook.Get(), id::SaveAs, {Arg::Str(c.fileName)});
        if (c.refusal == nullptr) {
            EXPECT_EQ(saved.hr, S_OK) << saved.description;
        } else {
            EXPECT_EQ(saved.hr, DISP_E_EXCEPTION);
            EXPECT_EQ(saved.description, c.refusal);
        }
        if (c.check)
            c.check(donnees);
        // Checked after refused saves as well as good ones: neither may leave a partly written
        // file behind.
        for (const auto& entry : fs::directory_iterator(donnees))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "a temporary file was left";
    }
}

TEST_F(WorkbookFileKindsTest, SaveAsKeepsTheFullNameAndAddsTheExtensionAsExcelDoes)
{
    // The rows cover a missing extension, which gains .xls; a trailing dot, which is dropped;
    // forward slashes with "." and "sub/..", which are folded although no sub exists; and an
    // unknown extension, which is kept.
    const struct {
        const char* given;
        const char* fullName;
        const char* name;
        const char* file; // below drive_c
    } cases[] = {
        {"c:\\Donnees\\noext", "c:\\Donnees\\noext.xls", "noext.xls", "Donnees/noext.xls"},
        {"c:\\Donnees\\dotted.xls.", "c:\\Donnees\\dotted.xls", "dotted.xls", "Donnees/dotted.xls"},
        {"c:/Donnees/./sub/../slashes.xls", "c:\\Donnees\\slashes.xls", "slashes.xls", "Donnees/slashes.xls"},
        {"c:\\Donnees\\report.v2", "c:\\Donnees\\report.v2", "report.v2", "Donnees/report.v2"},
    };
    // One workbook is saved under each name in turn, so FullName and Name have to follow the
    // latest save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const Answer saved = Call(workbook.Get(), id::SaveAs, {Arg::Str(c.given)});
        ASSERT_EQ(saved.hr, S_OK) << saved.description;
        EXPECT_EQ(TextOf(workbook.Get(), id::FullName), c.fullName);
        EXPECT_EQ(TextOf(workbook.Get(), id::Name), c.name);
        EXPECT_TRUE(fs::is_regular_file(Prefix().DriveC() / c.file));
    }
    // The names as first given must not exist either, or the save would have left a second file
    // beside the corrected one.
    EXPECT_FALSE(fs::exists(Prefix().DonneesFolder() / "noext"));
    EXPECT_FALSE(fs::exists(Prefix().DonneesFolder() / "dotted.xls."));
}

TEST_F(WorkbookFileKindsTest, RelativeNamesAreWindowsPathsInTheClientsFolder)
{
    // The folder is "Sub" on disk while the test asks for "sub", so the lookup has to ignore case
    // on a file system that may not.
    fs::create_directories(Prefix().DonneesFolder() / "Sub");
    {
        // The block limits the change of folder: the second save further down runs from the
        // previous folder again.
        WorkingFolder working(Prefix().DonneesFolder());
        ASSERT_EQ(Call(workbook.Get(), id::SaveAs, {Arg::Str("sub\\rel.xls")}).hr, S_OK);
        // The folder's own name, the rest as written, as GetFullPathName gives it.
        EXPECT_EQ(TextOf(workbook.Get(), id::FullName), "C:\\Donnees\\sub\\rel.xls");
        EXPECT_EQ(TextOf(workbook.Get(), id::Path), "C:\\Donnees\\sub");
    }
    EXPECT_TRUE(fs::is_regular_file(Prefix().DonneesFolder() / "Sub" / "rel.xls"));
    // A backslash is an ordinary character in a Linux file name, so an untranslated name would
    // have made a single file called this.
    EXPECT_FALSE(fs::exists(Prefix().DonneesFolder() / "sub\\rel.xls"));

    // Saved again from elsewhere: the full name still leads to the same file.
    ASSERT_EQ(Call(workbook.Get(), id::Save).hr, S_OK);
    // Spelled with other capitals than the saved name, so the open workbook must be recognised by
    // the file and not by its text.
    const ComPtr<IDispatch> opened = CallObject(workbooks.Get(), id::Open, {Arg::Str("c:\\donnees\\sub\\REL.xls")});
    EXPECT_TRUE(opened);
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 1) << "the workbook already open is the same file";
}

TEST_F(WorkbookFileKindsTest, AddAndOpenReadOnlyRegularFilesAndNeverWaitOnAFifo)
{
    const fs::path donnees = Prefix().DonneesFolder();
    // Opening a FIFO for reading waits until something writes to it, and nothing does here. If the
    // kind were checked only after opening, the test would hang.
    ASSERT_EQ(mkfifo((donnees / "fifo.xls").c_str(), 0644), 0);
    fs::create_directory(donnees / "folder.xls");
    fs::create_symlink("/etc/hostname", donnees / "hostname.xls");
    // /dev/zero is given as a native path and is worth refusing early, since reading it never
    // reaches an end.
    const struct {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"c:\\Donnees\\fifo.xls", "Cannot open \"c:\\Donnees\\fifo.xls\": it is a named pipe (FIFO), not a file."},
        {"/dev/zero", "Cannot open \"/dev/zero\": it is a device, not a file."},
        {"c:\\Donnees\\folder.xls", "Cannot open \"c:\\Donnees\\folder.xls\": it is a folder, not a file."},
        {"c:\\Donnees\\missing.xls", "Cannot open \"c:\\Donnees\\missing.xls\": the file does not exist."},
        {"\\\\server\\share\\x.xls", "Cannot open \"\\\\server\\share\\x.xls\": network names are not available."},
        {"c:\\Donnees\\hostname.xls",
         "Cannot open \"c:\\Donnees\\hostname.xls\": a symbolic link leads outside the prefix."},
    };
    for (const auto& c : cases) {
        // Add takes a file name as a template and Open as the document itself; both have to refuse
        // with the same words.
        for (DISPID member : {id::Add, id::Open}) {
            SCOPED_TRACE(std::string(c.name) + (member == id::Add ? " (Add)" : " (Open)"));
            const Answer refused = Call(workbooks.Get(), member, {Arg::Str(c.name)});
            EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
            EXPECT_EQ(refused.description, c.refusal);
        }
    }
    // Only the fixture's workbook is left: none of the refused calls may have added a half-made
    // one.
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 1);
}

} // namespace
} // namespace wbs::test
