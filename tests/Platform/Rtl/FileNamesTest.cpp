#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Rtl/FileNames.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

namespace fs = std::filesystem;
using quillmark::testing::TemporaryPrefix;

class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPrefix.Write("drive_c/Donnees/Test.xls", "");
    FPrefix.Write("drive_c/Users/Me/Documents/Book1.xls", "");
    fs::create_directories(FPrefix.Path() / "drive_d");
    FPrefix.Write("drive_c/Caf\xC3\xA9/x", "");
  }
  fs::path Inside(const char* aRelative) const { return FPrefix.Path() / aRelative; }

  TemporaryPrefix FPrefix;
};

TEST_F(FileNamesTest, MapsDrivePathsIntoThePrefix) {
  const struct {
    const char* name;
    const char* expected;  // below the prefix
  } cases[] = {
      {"c:\\Donnees\\test.xls", "drive_c/Donnees/Test.xls"},       // case of an existing file
      {"C:/DONNEES/TEST.XLS", "drive_c/Donnees/Test.xls"},         // either slash, any case
      {"C:\\donnees\\New.xls", "drive_c/Donnees/New.xls"},         // a new file keeps its name
      {"C:\\Missing\\Deeper\\a.xls", "drive_c/Missing/Deeper/a.xls"},
      {"D:\\", "drive_d"},
      {"C:\\Donnees\\..\\..\\..\\etc\\passwd", "drive_c/etc/passwd"},  // ".." stops at the root
      {"C:\\Users\\.\\me\\\\Documents\\book1.XLS", "drive_c/Users/Me/Documents/Book1.xls"},
      {"\\Donnees\\test.xls", "drive_c/Donnees/Test.xls"},         // rooted: drive C:
      {"c:\\CAF\xC3\x89\\X", "drive_c/Caf\xC3\xA9/x"},             // Latin-1 letters fold too
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(quillmark::rtl::MapFileName(entry.name), Inside(entry.expected)) << entry.name;
  }
}

TEST_F(FileNamesTest, KeepsPosixPathsAndResolvesRelativeNamesAgainstTheWorkingFolder) {
  EXPECT_EQ(MapFileName("/var/tmp/book.xls"), fs::path("/var/tmp/book.xls"));
  EXPECT_EQ(MapFileName("Diagnostics.txt"), fs::current_path() / "Diagnostics.txt");
}

TEST_F(FileNamesTest, GivesTheWindowsFormOfPathsInsideADrive) {
  EXPECT_EQ(ToWindowsPath(Inside("drive_c/Donnees/Test.xls")), "C:\\Donnees\\Test.xls");
  EXPECT_EQ(ToWindowsPath(Inside("drive_d")), "D:\\");
  EXPECT_EQ(ToWindowsPath(Inside("drive_c/Users/Me/Documents/")), "C:\\Users\\Me\\Documents");
  EXPECT_EQ(ToWindowsPath(MapFileName("c:\\donnees\\test.xls")), "C:\\Donnees\\Test.xls");
  EXPECT_EQ(ToWindowsPath(Inside("registry/progid")), Inside("registry/progid").string());
  EXPECT_EQ(ToWindowsPath("/var/tmp/book.xls"), "/var/tmp/book.xls");
}

}  // namespace
