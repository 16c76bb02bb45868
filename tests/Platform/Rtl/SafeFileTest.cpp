#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Platform/Rtl/Exception.h"
#include "Platform/Rtl/SafeFile.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

namespace fs = std::filesystem;
using quillmark::testing::TemporaryPrefix;

std::size_t EntriesIn(const fs::path& aFolder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(aFolder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, WritesTheWholeFileAndReplacesAnEarlierOneKeepingItsPermissions) {
  TemporaryPrefix folder;
  const fs::path file = folder.Path() / "Diagnostics.txt";
  quillmark::rtl::WriteFileAtomically(file, std::string("first\r\n\0bytes", 14));
  EXPECT_EQ(TemporaryPrefix::Read(file), std::string("first\r\n\0bytes", 14));

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(file, "");
  EXPECT_EQ(TemporaryPrefix::Read(file), "");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);  // no temporary file left beside it
}

TEST(WriteFileAtomically, FailsWithTheFileAndTheReasonAndLeavesAnEarlierFileUntouched) {
  TemporaryPrefix folder;
  const fs::path earlier = folder.Path() / "book.xls";
  WriteFileAtomically(earlier, "earlier");
  fs::create_directories(folder.Path() / "folder.xls");
  const struct {
    fs::path target;
    std::string reason;
  } failures[] = {
      {folder.Path() / "missing" / "book.xls", "No such file or directory"},
      {folder.Path() / "folder.xls", "Is a directory"},
      {folder.Path() / "book.xls" / "inside", "Not a directory"},
  };
  for (const auto& failure : failures) {
    try {
      WriteFileAtomically(failure.target, "new content");
      ADD_FAILURE() << "no error for " << failure.target;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Unable to create file \"" + failure.target.string() + "\": " + failure.reason);
    }
  }
  EXPECT_EQ(TemporaryPrefix::Read(earlier), "earlier");
  EXPECT_EQ(EntriesIn(folder.Path()), 2u);  // book.xls and folder.xls, no temporaries
  EXPECT_EQ(EntriesIn(folder.Path() / "folder.xls"), 0u);
}

}  // namespace
