// The safe writer and reader, one row per kind of target: what is written where, what is refused
// with which code, and what every target is afterwards.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Rtl/Exception.h"
#include "Platform/Rtl/SafeFile.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using quillmark::rtl::ReadRegularFile;
using quillmark::rtl::TFileError;
using quillmark::rtl::TWriteOptions;
using quillmark::rtl::WriteFileSafely;
using quillmark::test::TemporaryPrefix;

std::string Read(const fs::path& aFile) { return TemporaryPrefix::Read(aFile); }

// Prepares files with the function under test. ASSERT_FALSE returns from this helper alone, so
// after a failure the calling case still runs on.
void Write(const fs::path& aFile, const std::string& aContent) { ASSERT_FALSE(WriteFileSafely(aFile, aContent)); }

// Every entry of aFolder but the ones a case made; a temporary file left behind shows here.
std::size_t EntriesIn(const fs::path& aFolder)
{
    // Counts direct entries: a subfolder is one entry whatever it holds, so a case that writes
    // into a subfolder has to count there itself.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(aFolder), fs::directory_iterator()));
}

void MakeFifo(const fs::path& aPath) { ASSERT_EQ(mkfifo(aPath.c_str(), 0644), 0) << std::strerror(errno); }

// A listening Unix socket at aPath; the descriptor stays open for the case.
int MakeSocket(const fs::path& aPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy leaves out the last byte, which is zero from the initialisation above, so the path
    // always ends in a null.
    std::strncpy(address.sun_path, aPath.c_str(), sizeof address.sun_path - 1);
    // It is bind that creates the socket file at the path. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    return fd;
}

// Looks at the entry itself and does not follow links, which lets a case tell a link that stayed
// from one replaced by a regular file.
fs::file_type TypeOf(const fs::path& aPath) { return fs::symlink_status(aPath).type(); }

// One case's own folder, and the descriptors its targets need open (a listening socket).
class TCaseFolder {
public:
    TCaseFolder() = default;
    TCaseFolder(const TCaseFolder&) = delete;
    TCaseFolder& operator=(const TCaseFolder&) = delete;
    // The body closes the descriptors before the members are destroyed, so they are closed by the
    // time FFolder goes.
    ~TCaseFolder()
    {
        for (int fd : FDescriptors)
            close(fd);
    }

    fs::path At(const char* aName) const { return FFolder.Path() / aName; }
    const fs::path& Path() const { return FFolder.Path(); }
    // Hands the descriptor over to this object; the caller must not close it as well.
    void Keep(int aFd) { FDescriptors.push_back(aFd); }

private:
    quillmark::test::TTemporaryDirectory FFolder{"quillmark-safefile"};
    std::vector<int> FDescriptors;
};

// One row of the table: the loop calls Arrange in a fresh folder, writes to the path it returns,
// compares the code with Expected and then calls Check.
struct TWriteCase {
    const char* Name;
    std::function<fs::path(TCaseFolder&)> Arrange; // makes the target, gives the path written to
    // An empty code means that the write must succeed.
    std::error_code Expected;
    std::function<void(TCaseFolder&)> Check; // the state afterwards
};

TEST(SafeFile, EachKindOfTargetIsWrittenOrRefusedAsTheTableSays)
{
    const std::error_code none;
    const TWriteCase cases[] = {
        {"a new name: written", [](TCaseFolder& t) { return t.At("new.txt"); }, none,
         [](TCaseFolder& t) { EXPECT_EQ(Read(t.At("new.txt")), "new content"); }},
        {"a regular file: replaced, keeping its permissions",
         [](TCaseFolder& t) {
             // Longer than the new content, so a write over the old bytes without cutting the file
             // would leave a visible tail.
             Write(t.At("old.txt"), "an earlier, longer content");
             // Mode 0640 is set on purpose: the check below finds it again after the replacement.
             fs::permissions(t.At("old.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             return t.At("old.txt");
         },
         none,
         [](TCaseFolder& t) {
             EXPECT_EQ(Read(t.At("old.txt")), "new content");
             EXPECT_EQ(fs::status(t.At("old.txt")).permissions(),
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
        {"a file with a second hard link: replaced by a new file, the other name keeps the earlier content whole",
         [](TCaseFolder& t) {
             Write(t.At("named.txt"), "earlier content");
             // Both names now share one file with a link count of 2. Writing in place would change
             // the content under both; replacing it gives "named.txt" a new file, and each name
             // ends with a count of 1.
             fs::create_hard_link(t.At("named.txt"), t.At("other-name.txt"));
             return t.At("named.txt");
         },
         none,
         [](TCaseFolder& t) {
             EXPECT_EQ(Read(t.At("named.txt")), "new content");
             EXPECT_EQ(Read(t.At("other-name.txt")), "earlier content");
             EXPECT_EQ(fs::hard_link_count(t.At("named.txt")), 1u);
             EXPECT_EQ(fs::hard_link_count(t.At("other-name.txt")), 1u);
         }},
        {"a symbolic link: its target is written, the link stays",
         [](TCaseFolder& t) {
             fs::create_directory(t.At("elsewhere"));
             Write(t.At("elsewhere/target.txt"), "old");
             // The target is relative to the folder of the link, not to the working folder of the
             // process.
             fs::create_symlink("elsewhere/target.txt", t.At("link.txt"));
             return t.At("link.txt");
         },
         none,
         [](TCaseFolder& t) {
             EXPECT_EQ(TypeOf(t.At("link.txt")), fs::file_type::symlink);
             EXPECT_EQ(Read(t.At("elsewhere/target.txt")), "new content");
             // The count in the loop covers the case's top folder alone, so a temporary file left
             // beside the real target would have to show here.
             EXPECT_EQ(EntriesIn(t.At("elsewhere")), 1u);
         }},
        {"a chain of links: the last target is written",
         [](TCaseFolder& t) {
             Write(t.At("final.txt"), "old");
             fs::create_symlink("final.txt", t.At("second"));
             // The first link holds an absolute path and the second a relative one, so both kinds
             // are followed within one chain.
             fs::create_symlink(t.At("second"), t.At("first"));
             return t.At("first");
         },
         none,
         [](TCaseFolder& t) {
             EXPECT_EQ(TypeOf(t.At("first")), fs::file_type::symlink);
             EXPECT_EQ(TypeOf(t.At("second")), fs::file_type::symlink);
             EXPECT_EQ(Read(t.At("final.txt")), "new content");
         }},
        {"a dangling link: its target is created",
         [](TCaseFolder& t) {
             // The target does not exist yet: the write must create made.txt and not put a regular
             // file in place of the link.
             fs::create_symlink("made.txt", t.At("dangling"));
             return t.At("dangling");
         },
         none,
         [](TCaseFolder& t) {
             EXPECT_EQ(TypeOf(t.At("dangling")), fs::file_type::symlink);
             EXPECT_EQ(Read(t.At("made.txt")), "new content");
         }},
        {"a read-only file: refused, also for root",
         [](TCaseFolder& t) {
             Write(t.At("locked.txt"), "kept");
             // No write permission is left for anyone. The folder is still writable, so putting a
             // new file in its place would be possible; the refusal has to come from the mode of
             // the file itself.
             fs::permissions(t.At("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
             return t.At("locked.txt");
         },
         TFileError::ReadOnlyFile, [](TCaseFolder& t) { EXPECT_EQ(Read(t.At("locked.txt")), "kept"); }},
        {"a link to a read-only file: refused",
         [](TCaseFolder& t) {
             Write(t.At("locked.txt"), "kept");
             fs::permissions(t.At("locked.txt"), fs::perms::owner_read);
             // The mode that counts is that of the target, since the link is followed before the
             // decision.
             fs::create_symlink("locked.txt", t.At("to-locked"));
             return t.At("to-locked");
         },
         TFileError::ReadOnlyFile, [](TCaseFolder& t) { EXPECT_EQ(Read(t.At("locked.txt")), "kept"); }},
        {"a folder: refused",
         [](TCaseFolder& t) {
             fs::create_directory(t.At("folder.txt"));
             return t.At("folder.txt");
         },
         std::make_error_code(std::errc::is_a_directory),
         [](TCaseFolder& t) { EXPECT_EQ(EntriesIn(t.At("folder.txt")), 0u); }},
        {"a FIFO: refused without waiting for a reader",
         [](TCaseFolder& t) {
             // Nobody reads from this FIFO, so an ordinary blocking open for writing would wait
             // forever and hang the test.
             MakeFifo(t.At("fifo"));
             return t.At("fifo");
         },
         TFileError::Fifo, [](TCaseFolder& t) { EXPECT_EQ(TypeOf(t.At("fifo")), fs::file_type::fifo); }},
        {"a link to a device: refused, the device stays",
         [](TCaseFolder& t) {
             fs::create_symlink("/dev/null", t.At("null"));
             return t.At("null");
         },
         TFileError::Device,
         [](TCaseFolder& t) {
             EXPECT_EQ(TypeOf(t.At("null")), fs::file_type::symlink);
             // This status follows links, but here the path is the device itself: it must still be
             // a character device and not a regular file put in its place.
             EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
         }},
        {"a socket: refused",
         [](TCaseFolder& t) {
             // The folder object keeps the socket open until the case is over.
             t.Keep(MakeSocket(t.At("socket")));
             return t.At("socket");
         },
         TFileError::Socket, [](TCaseFolder& t) { EXPECT_EQ(TypeOf(t.At("socket")), fs::file_type::socket); }},
        {"a missing folder: refused", [](TCaseFolder& t) { return t.At("missing/new.txt"); },
         std::make_error_code(std::errc::no_such_file_or_directory),
         [](TCaseFolder& t) { EXPECT_FALSE(fs::exists(t.At("missing"))); }},
        {"a file standing for a folder: refused",
         [](TCaseFolder& t) {
             // The parent in the path exists but is a regular file, which gives another code than
             // the missing parent in the case before.
             Write(t.At("plain.txt"), "kept");
             return t.At("plain.txt/inside.txt");
         },
         std::make_error_code(std::errc::not_a_directory),
         [](TCaseFolder& t) { EXPECT_EQ(Read(t.At("plain.txt")), "kept"); }},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each row, so no case sees the files of another.
        TCaseFolder folder;
        const fs::path target = c.Arrange(folder);
        // Taken after Arrange, so the files the case made itself are included. The dangling link,
        // for example, starts with 1 entry and may end with 2, while a refused write may add none.
        const std::size_t entriesBefore = EntriesIn(folder.Path());
        const std::error_code written = WriteFileSafely(target, "new content");
        EXPECT_EQ(written, c.Expected) << written.message();
        c.Check(folder);
        // No temporary file is left: at most the file written is new beside what the case made.
        EXPECT_LE(EntriesIn(folder.Path()), entriesBefore + (c.Expected ? 0u : 1u));
    }
}

// What a FIFO's reader received, read on a thread of its own while the writer writes.
class TFifoReader {
public:
    // The thread starts here and writes through "this", so the object must stay where it was
    // built. The path is captured by value because the argument may be a temporary that is gone
    // before the thread opens it.
    explicit TFifoReader(const fs::path& aFifo)
        : FThread([this, aFifo] {
              const int fd = open(aFifo.c_str(), O_RDONLY); // waits for the writer
              char buffer[256];
              ssize_t count = 0;
              // A read of 0 means that the writer has closed its end, and a negative count is an
              // error; both end the loop, and a failed open skips it.
              while (fd >= 0 && (count = read(fd, buffer, sizeof buffer)) > 0) {
                  FReceived.append(buffer, static_cast<std::size_t>(count));
              }
              if (fd >= 0)
                  close(fd);
          })
    {}
    std::string Received()
    {
        // Joining first makes the text complete and free for this thread to read. Call it exactly
        // once: a second join throws, and destroying a thread that was not joined ends the
        // program.
        FThread.join();
        return FReceived;
    }

private:
    // Must stay above FThread: members are built in the order of declaration, and the thread may
    // append to this string as soon as it starts.
    std::string FReceived;
    std::thread FThread;
};

TEST(SafeFile, DevicesFifosAndOpenDescriptorsAreWrittenInPlaceWhenAskedTo)
{
    TWriteOptions inPlace;
    inPlace.WriteDevicesInPlace = true;
    TCaseFolder folder;

    MakeFifo(folder.At("fifo"));
    // Started before the write, because a FIFO opened for writing needs a reader at the other end.
    TFifoReader reader(folder.At("fifo"));
    EXPECT_FALSE(WriteFileSafely(folder.At("fifo"), "through the pipe", inPlace));
    EXPECT_EQ(reader.Received(), "through the pipe");
    // Still a FIFO, so the bytes went through it and no regular file took its place.
    EXPECT_EQ(TypeOf(folder.At("fifo")), fs::file_type::fifo);

    fs::create_symlink("/dev/null", folder.At("null"));
    EXPECT_FALSE(WriteFileSafely(folder.At("null"), "gone", inPlace));
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

    // /dev/fd/N is the descriptor itself: its offset and append mode hold, as in a shell.
    Write(folder.At("appended.txt"), "first line\n");
    const int appending = open(folder.At("appended.txt").c_str(), O_WRONLY | O_APPEND);
    // Ends the test before an invalid descriptor could be handed to the folder.
    ASSERT_GE(appending, 0);
    folder.Keep(appending);
    // Replacing or cutting the file would leave the second line alone; both lines in the result
    // show that the append mode was kept.
    EXPECT_FALSE(WriteFileSafely("/dev/fd/" + std::to_string(appending), "second line\n", inPlace));
    EXPECT_EQ(Read(folder.At("appended.txt")), "first line\nsecond line\n");
    // No descriptor of this number is open, so the name is refused with a code about the
    // descriptor, not about a missing file.
    EXPECT_EQ(WriteFileSafely("/dev/fd/987654", "nowhere", inPlace), std::errc::bad_file_descriptor);

    // A regular file is still replaced whole.
    Write(folder.At("report.txt"), "an earlier, longer report");
    EXPECT_FALSE(WriteFileSafely(folder.At("report.txt"), "report", inPlace));
    EXPECT_EQ(Read(folder.At("report.txt")), "report");
}

TEST(SafeFile, RaisingFormNamesTheFileAndTheReason)
{
    TCaseFolder folder;
    // A folder under the target name makes the write fail in the same way for any user.
    fs::create_directory(folder.At("taken"));
    try {
        quillmark::rtl::WriteWholeFile(folder.At("taken"), "x");
        // Reached when nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& error) {
        // The message joins the full path in quotes with the system's text for the error code.
        EXPECT_EQ(error.Message(), "Unable to create file \"" + folder.At("taken").string() + "\": Is a directory");
    }
    // The length is given because the text holds a null byte, at which a plain C string would end:
    // 5 letters, 2 for the line end, the null and 4 more letters make 12. All of them must arrive
    // unchanged.
    quillmark::rtl::WriteWholeFile(folder.At("fine.txt"), std::string("bytes\r\n\0kept", 12));
    EXPECT_EQ(Read(folder.At("fine.txt")), std::string("bytes\r\n\0kept", 12));
}

// Cases that need a user without root's override of permissions.
struct TUnprivilegedCase {
    const char* Name;
    bool FileExists;      // a writable file of that name is there (owned by the user)
    bool OwnedByRoot;     // ... owned by another user (root), mode 0644, in a folder of the user's
    bool ReadOnlyFolder;  // the folder lets no temporary file be made
    bool TruncateInPlace; // the diagnostics log's option
    std::error_code Expected;
    const char* ContentAfter; // nullptr: no file
};

TEST(SafeFile, WhatAnUnprivilegedUserMayNotReplaceIsRefusedOrWrittenInPlace)
{
    std::string reason;
    // The reason for being unable to run this way is filled in by the call and becomes the text of
    // the skip.
    if (!quillmark::test::CanRunUnprivileged(reason)) {
        GTEST_SKIP() << reason;
    }
    const std::error_code none;
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    // In a read-only folder no temporary file can be made, so the log option decides between
    // writing in place and refusing, and it helps only if the file exists. In the fourth row the
    // folder would let the user replace the file, yet the write is refused because the file itself
    // is not writable for that user. In the last row the option changes nothing, as a temporary
    // file can be made.
    const TUnprivilegedCase cases[] = {
        {"read-only folder, file there, log option: written in place", true, false, true, true, none, "new"},
        {"read-only folder, file there, no option: refused", true, false, true, false, denied, "old"},
        {"read-only folder, no file, log option: refused", false, false, true, true, denied, nullptr},
        {"another user's file in a folder of the user's: refused", true, true, false, false, denied, "old"},
        {"writable folder, file there, log option: replaced", true, false, false, true, none, "new"},
    };
    for (const TUnprivilegedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCaseFolder folder;
        const fs::path file = folder.At("Diagnostics.txt");
        if (c.FileExists) {
            // Made while the folder is still writable and before it is handed over, so the file
            // can go to the other user together with it.
            Write(file, "old");
        }
        quillmark::test::GiveToUnprivilegedUser(folder.Path());
        // Comes after the hand-over, which would otherwise undo it. Only root can give a file
        // away, hence the test of the user id.
        if (c.OwnedByRoot && geteuid() == 0) {
            ASSERT_EQ(lchown(file.c_str(), 0, 0), 0);
            // Mode 0644: the unprivileged user may read the file but not write to it.
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read);
        } else if (c.OwnedByRoot) {
            GTEST_SKIP() << "a file of another user needs root to be made";
        }
        if (c.ReadOnlyFolder) {
            // Has to come after the file is made and given its owner, since from here on the
            // folder takes no new entries from that user.
            fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
        }
        TWriteOptions options;
        options.TruncateInPlaceWithoutTemporary = c.TruncateInPlace;
        // The outcome comes back as text, so the comparison below is between messages and not
        // between codes.
        const std::string result = quillmark::test::RunUnprivileged([&] {
            const std::error_code error = WriteFileSafely(file, "new", options);
            return error ? error.message() : std::string("written");
        });
        EXPECT_EQ(result, c.Expected ? c.Expected.message() : std::string("written"));
        // Gives the folder its write permission back, so that its entries can be removed when the
        // case ends.
        fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
        if (c.ContentAfter != nullptr) {
            EXPECT_EQ(Read(file), c.ContentAfter);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        // An exact count: a temporary file left behind would make it 2 where the file exists and 1
        // where it does not.
        EXPECT_EQ(EntriesIn(folder.Path()), c.ContentAfter != nullptr ? 1u : 0u) << "a temporary file was left";
    }
}

// Like TWriteCase, but with the expected content in place of a check function, since reading is to
// change nothing on the disk.
struct TReadCase {
    const char* Name;
    std::function<fs::path(TCaseFolder&)> Arrange;
    std::error_code Expected;
    // What the caller's string must hold after the call; on failure that is the empty string.
    const char* Content;
};

TEST(SafeFile, OnlyRegularFilesAreReadAndNeverMoreThanAsked)
{
    const std::error_code none;
    const TReadCase cases[] = {
        {"a regular file",
         [](TCaseFolder& t) {
             Write(t.At("book.xls"), "workbook");
             return t.At("book.xls");
         },
         none, "workbook"},
        {"a link to a regular file",
         [](TCaseFolder& t) {
             Write(t.At("book.xls"), "workbook");
             fs::create_symlink("book.xls", t.At("link.xls"));
             return t.At("link.xls");
         },
         none, "workbook"},
        {"a FIFO, without blocking",
         [](TCaseFolder& t) {
             // With no writer at the other end, a blocking open would wait forever, so the refusal
             // must come without it.
             MakeFifo(t.At("fifo.xls"));
             return t.At("fifo.xls");
         },
         TFileError::Fifo, ""},
        {"an endless device", [](TCaseFolder&) { return fs::path("/dev/zero"); }, TFileError::Device, ""},
        {"a folder",
         [](TCaseFolder& t) {
             fs::create_directory(t.At("folder.xls"));
             return t.At("folder.xls");
         },
         std::make_error_code(std::errc::is_a_directory), ""},
        {"nothing there", [](TCaseFolder& t) { return t.At("missing.xls"); },
         std::make_error_code(std::errc::no_such_file_or_directory), ""},
        {"a file larger than asked",
         [](TCaseFolder& t) {
             // One byte more than the limit of 16 that the loop passes, so the smallest excess is
             // already refused and no cut-off content is returned.
             Write(t.At("big.xls"), std::string(17, 'x'));
             return t.At("big.xls");
         },
         TFileError::FileTooLarge, ""},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCaseFolder folder;
        const fs::path path = c.Arrange(folder);
        // Starts with other text so that the check shows the string replaced on success and
        // emptied on failure, not merely left alone.
        std::string content = "stale";
        // The limit is 16 bytes; "workbook" has 8 and fits.
        EXPECT_EQ(ReadRegularFile(path, content, 16), c.Expected);
        EXPECT_EQ(content, c.Content);
    }
}

} // namespace
