/*
 * Checks the translation of Windows file names to paths below a temporary prefix and back, where
 * the folders drive_c and drive_d stand for drives. The fixture builds a small tree in FPrefix,
 * and the tests hand a name to the mapping functions without passing the prefix itself. The form
 * of MapFileName that takes an error_code returns an empty path on failure, while the form without
 * one throws std::system_error. Relative names depend on the working folder of the process, so the
 * tests that need a certain folder switch to it through TWorkingFolder, which puts the earlier one
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/FileErrors.h"
#include "Platform/Rtl/FileNames.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

namespace fs = std::filesystem;
using quillmark::test::TemporaryPrefix;

class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names mix upper and lower case so that a result shows whether its spelling came from
        // the disk or from the name asked for.
        FPrefix.Write("drive_c/Donnees/Test.xls", "");
        FPrefix.Write("drive_c/Users/Me/Documents/Book1.xls", "");
        // This drive has no files; it serves to check a bare drive root and a link from one drive
        // to another.
        fs::create_directories(FPrefix.Path() / "drive_d");
        // The two bytes after "Caf" are a lower case letter in UTF-8; the mapping test asks for
        // its upper case form, which differs in the second byte.
        FPrefix.Write("drive_c/Caf\xC3\xA9/x", "");
    }
    fs::path Inside(const char* aRelative) const { return FPrefix.Path() / aRelative; }

    TemporaryPrefix FPrefix;
};

TEST_F(FileNamesTest, MapsDrivePathsIntoThePrefix)
{
    // Each part of a name is matched on its own: in C:\donnees\New.xls the folder takes the
    // spelling Donnees from the disk, while New.xls has no match and stays as written. For a name
    // with several "..", the first one removes Donnees and the others find nothing left to remove,
    // which gives drive_c/etc/passwd.
    const struct {
        const char* name;
        const char* expected; // below the prefix
    } cases[] = {
        {"c:\\Donnees\\test.xls", "drive_c/Donnees/Test.xls"}, // case of an existing file
        {"C:/DONNEES/TEST.XLS", "drive_c/Donnees/Test.xls"},   // either slash, any case
        {"C:\\donnees\\New.xls", "drive_c/Donnees/New.xls"},   // a new file keeps its name
        {"C:\\Missing\\Deeper\\a.xls", "drive_c/Missing/Deeper/a.xls"},
        {"D:\\", "drive_d"},
        {"C:\\Donnees\\..\\..\\..\\etc\\passwd", "drive_c/etc/passwd"}, // ".." stops at the root
        {"C:\\Users\\.\\me\\\\Documents\\book1.XLS", "drive_c/Users/Me/Documents/Book1.xls"},
        {"\\Donnees\\test.xls", "drive_c/Donnees/Test.xls"}, // rooted: drive C:
        {"c:\\CAF\xC3\x89\\X", "drive_c/Caf\xC3\xA9/x"},     // Latin-1 letters fold too
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(quillmark::rtl::MapFileName(entry.name), Inside(entry.expected)) << entry.name;
    }
}

TEST_F(FileNamesTest, KeepsPosixPathsAndResolvesRelativeNamesAgainstTheWorkingFolder)
{
    // A leading forward slash marks a POSIX path, which comes back unchanged; a leading backslash
    // means the root of drive C: instead, as the table above shows.
    EXPECT_EQ(MapFileName("/var/tmp/book.xls"), fs::path("/var/tmp/book.xls"));
    EXPECT_EQ(MapFileName("Diagnostics.txt"), fs::current_path() / "Diagnostics.txt");
}

TEST_F(FileNamesTest, GivesTheWindowsFormOfPathsInsideADrive)
{
    EXPECT_EQ(ToWindowsPath(Inside("drive_c/Donnees/Test.xls")), "C:\\Donnees\\Test.xls");
    // A drive root keeps its final backslash, while the trailing slash of the folder in the next
    // line is dropped.
    EXPECT_EQ(ToWindowsPath(Inside("drive_d")), "D:\\");
    EXPECT_EQ(ToWindowsPath(Inside("drive_c/Users/Me/Documents/")), "C:\\Users\\Me\\Documents");
    EXPECT_EQ(ToWindowsPath(MapFileName("c:\\donnees\\test.xls")), "C:\\Donnees\\Test.xls");
    // This path is below the prefix but in no drive folder, so it has no Windows form and is
    // returned as it is.
    EXPECT_EQ(ToWindowsPath(Inside("registry/progid")), Inside("registry/progid").string());
    EXPECT_EQ(ToWindowsPath("/var/tmp/book.xls"), "/var/tmp/book.xls");
}

// The working folder changed for as long as the object lives.
class TWorkingFolder {
public:
    // The earlier folder is stored by the initialiser, before the body changes it. The working
    // folder belongs to the whole process, so two such objects must end in the reverse order of
    // their creation.
    explicit TWorkingFolder(const fs::path& aFolder) : FPrevious(fs::current_path()) { fs::current_path(aFolder); }
    // A copy would restore the folder a second time, at the end of its own life.
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;
    ~TWorkingFolder() { fs::current_path(FPrevious); }

private:
    fs::path FPrevious;
};

std::error_code InvalidName() { return quillmark::rtl::Win32Error(ERROR_INVALID_NAME); }

TEST_F(FileNamesTest, RefusesTheNamesWindowsRefuses)
{
    const struct {
        const char* name;
        std::error_code expected;
    } cases[] = {
        {"\\\\server\\share\\x.xls", quillmark::rtl::Win32Error(ERROR_BAD_NETPATH)},
        {"//server/share/x.xls", quillmark::rtl::Win32Error(ERROR_BAD_NETPATH)},
        {"\\\\?\\C:\\Donnees\\x.xls", InvalidName()},
        {"\\\\.\\PhysicalDrive0", InvalidName()},
        {"", InvalidName()},
        {"c:\\Donnees\\CON", InvalidName()},
        {"c:\\NUL.xls", InvalidName()},
        {"c:\\Donnees\\lpt1.txt", InvalidName()},
        {"C:\\com9", InvalidName()},
        {"c:\\Aux\\book.xls", InvalidName()}, // a reserved folder name too
        {"c:\\Con .txt", InvalidName()},      // spaces before the extension go first
        {"PRN", InvalidName()},               // relative names as well
        {"c:\\a*b.xls", InvalidName()},
        {"c:\\a?b.xls", InvalidName()},
        {"c:\\a<b.xls", InvalidName()},
        {"c:\\a>b.xls", InvalidName()},
        {"c:\\a|b.xls", InvalidName()},
        {"c:\\a\"b.xls", InvalidName()},
        {"c:\\Donnees\\x:y.xls", InvalidName()}, // a colon past the drive
        {"c:\\a\x01"
         "b.xls",
         InvalidName()},
        {"rel\\a*b.xls", InvalidName()},
    };
    for (const auto& entry : cases) {
        std::error_code error;
        // A refusal must show in both results: the path is empty and the error says why.
        EXPECT_EQ(quillmark::rtl::MapFileName(entry.name, error), fs::path()) << entry.name;
        EXPECT_EQ(error, entry.expected) << entry.name << ": " << error.message();
    }
    // Near misses are ordinary names.
    for (const char* ordinary : {"c:\\console.xls", "c:\\COM0", "c:\\LPT10.txt", "c:\\nul-book.xls", "c:\\my.con"}) {
        // The reserved names must match exactly: com9 and lpt1 are refused above, while COM0 and
        // LPT10 pass. A name that merely begins with a reserved word passes too, and so does one
        // that has it as its extension.
        std::error_code error;
        EXPECT_FALSE(quillmark::rtl::MapFileName(ordinary, error).empty()) << ordinary;
        EXPECT_FALSE(error) << ordinary << ": " << error.message();
    }
    EXPECT_THROW(MapFileName("\\\\server\\share\\x.xls"), std::system_error);
}

TEST_F(FileNamesTest, DropsTrailingDotsAndSpacesAsWindowsDoes)
{
    // Dots and spaces are dropped from the end in any mixture and from folder names as well. This
    // comes before the comparison with the disk, so "Donnees. " still finds Donnees.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"c:\\Donnees\\test.xls.", "drive_c/Donnees/Test.xls"},
        {"c:\\Donnees\\test.xls . .", "drive_c/Donnees/Test.xls"},
        {"c:\\Donnees. \\test.xls", "drive_c/Donnees/Test.xls"},
        {"c:\\Donnees\\ new.xls", "drive_c/Donnees/ new.xls"}, // leading spaces stay
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(MapFileName(entry.name), Inside(entry.expected)) << entry.name;
    }
}

TEST_F(FileNamesTest, RelativeNamesAreWindowsPathsInTheWorkingFolder)
{
    quillmark::test::TTemporaryDirectory outside{"quillmark-names"};
    fs::create_directories(outside.Path() / "work" / "Rel");
    std::ofstream(outside.Path() / "work" / "Rel" / "Sub.xls") << "";
    {
        TWorkingFolder working(outside.Path() / "work");
        // Matching without regard to case works below any working folder, not just inside a drive.
        EXPECT_EQ(MapFileName("rel\\sub.xls"), outside.Path() / "work" / "Rel" / "Sub.xls");
        EXPECT_EQ(MapFileName("rel/new.xls"), outside.Path() / "work" / "Rel" / "new.xls");
        // This working folder is in no drive, so ".." may climb above it; inside a drive the climb
        // ends at the drive root, as checked further down.
        EXPECT_EQ(MapFileName("..\\up.xls"), outside.Path() / "up.xls");
        // The folder "a" does not exist: the ".." cancels it in the name alone, and the final dot
        // is dropped.
        EXPECT_EQ(MapFileName(".\\a\\..\\b.xls."), outside.Path() / "work" / "b.xls");
    }
    fs::create_directories(Inside("drive_c/Work"));
    {
        TWorkingFolder working(Inside("drive_c/Work"));
        EXPECT_EQ(MapFileName("sub\\x.xls"), Inside("drive_c/Work/sub/x.xls"));
        EXPECT_EQ(MapFileName("..\\donnees\\test.xls"), Inside("drive_c/Donnees/Test.xls"));
        EXPECT_EQ(MapFileName("..\\..\\..\\x.xls"), Inside("drive_c/x.xls")); // stops at the root
    }
}

TEST_F(FileNamesTest, LinksInsideADriveMayNotLeadOutOfThePrefix)
{
    quillmark::test::TTemporaryDirectory outside{"quillmark-outside"};
    // The first three links lead out of the prefix: through a folder, to a file, and to a file
    // that does not exist yet. The last two stay within it.
    fs::create_directory_symlink(outside.Path(), Inside("drive_c/Escape"));
    fs::create_symlink("/etc/hostname", Inside("drive_c/Donnees/hostname.xls"));
    fs::create_symlink(outside.Path() / "not-yet.xls", Inside("drive_c/Donnees/dangling.xls"));
    // A relative link is resolved from the folder it stands in: two steps up from drive_c/Donnees
    // is the prefix, which holds drive_d.
    fs::create_directory_symlink("../../drive_d", Inside("drive_c/Donnees/ToD"));
    fs::create_symlink("Test.xls", Inside("drive_c/Donnees/alias.xls"));
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"c:\\Escape\\x.xls", true},
        {"c:\\escape\\deeper\\x.xls", true}, // also when the case differs
        {"c:\\Donnees\\hostname.xls", true},
        {"c:\\Donnees\\dangling.xls", true}, // writing through it would create a file outside
        {"c:\\Donnees\\ToD\\x.xls", false},  // another drive of the same prefix
        {"c:\\Donnees\\alias.xls", false},
    };
    for (const auto& entry : cases) {
        std::error_code error;
        const fs::path mapped = quillmark::rtl::MapFileName(entry.name, error);
        EXPECT_EQ(error == quillmark::rtl::TFileError::LinkLeavesPrefix, entry.refused)
            << entry.name << ": " << error.message();
        EXPECT_EQ(mapped.empty(), entry.refused) << entry.name;
    }
    // A relative name gets the same check when the working folder lies inside a drive.
    TWorkingFolder working(Inside("drive_c"));
    std::error_code error;
    EXPECT_TRUE(quillmark::rtl::MapFileName("Escape\\x.xls", error).empty());
    EXPECT_EQ(error, quillmark::rtl::TFileError::LinkLeavesPrefix);
}

TEST_F(FileNamesTest, FullNamesAreAbsoluteAndNormalisedAsWindowsGivesThem)
{
    // Unlike MapFileName, this function does not take spellings from the disk: test.xls keeps its
    // lower case although the file is Test.xls, and "c:" stays lower case too. A rooted name
    // without a drive gets "C:".
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"c:\\Donnees\\.\\test.xls.", "c:\\Donnees\\test.xls"}, // the case as written
        {"C:/a/b/../c.xls", "C:\\a\\c.xls"},
        {"\\Donnees\\x.xls", "C:\\Donnees\\x.xls"},
        {"d:\\", "d:\\"},
        {"/var/tmp/x.xls", "/var/tmp/x.xls"},
    };
    for (const auto& entry : cases) {
        std::error_code error;
        EXPECT_EQ(quillmark::rtl::FullWindowsName(entry.name, error), entry.expected) << entry.name;
        EXPECT_FALSE(error) << entry.name;
    }
    std::error_code error;
    // On failure the result is an empty string and the reason is in the error.
    EXPECT_EQ(quillmark::rtl::FullWindowsName("c:\\nul", error), "");
    EXPECT_EQ(error, InvalidName());

    fs::create_directories(Inside("drive_c/Work"));
    {
        TWorkingFolder working(Inside("drive_c/Work"));
        EXPECT_EQ(quillmark::rtl::FullWindowsName("rel\\sub.xls", error), "C:\\Work\\rel\\sub.xls");
        // From C:\Work the first ".." reaches the drive root and the second stays there.
        EXPECT_EQ(quillmark::rtl::FullWindowsName("..\\..\\up.xls", error), "C:\\up.xls");
    }
    quillmark::test::TTemporaryDirectory outside{"quillmark-names"};
    // Declared after the temporary folder, so it is destroyed first and the process has left that
    // folder before it goes. Outside a drive the full name is a POSIX path, with the backslashes
    // turned into slashes.
    TWorkingFolder working(outside.Path());
    EXPECT_EQ(quillmark::rtl::FullWindowsName("rel\\sub.xls", error), (outside.Path() / "rel" / "sub.xls").string());
}

} // namespace
