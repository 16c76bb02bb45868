/*
 * Replaces a file's content as a whole and reads regular files back under a size limit, once with
 * POSIX calls and once with Win32 and the C library. A POSIX write first finds out what stands at
 * the path behind its links, accepts or refuses it by kind, then fills a temporary file in the
 * target's folder and renames it over the target. The order of attributes, data, flush, close and
 * rename matters, because until the rename the old file is untouched. Options can choose writing
 * in place instead. Failures travel as error codes up to WriteWholeFile, which turns them into an
 * exception.
 */
#include "Platform/Rtl/SafeFile.h"

#include <string>

#include "Platform/Rtl/Exception.h"

#ifdef _WIN32
#include <cerrno>
#include <cstdio>

#include "Platform/Ole/Ole.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#endif

namespace quillmark::rtl {

namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

// Leaves room for the temporary file's decorations within the 255-byte name limit.
constexpr std::size_t kMaxBaseLength = 200;
// Each attempt draws a new counter value, so temporary files left by an earlier process with the
// same id are stepped over.
constexpr int kCreateAttempts = 100;
// As the system's own limit on links followed in one name.
constexpr int kMaxLinksFollowed = 40;

// Atomic, so threads writing at the same time draw different numbers; the process id in the name
// separates processes.
std::atomic<unsigned> gTemporaryCounter{0};

// Call it before anything else can change errno. The generic category makes the result comparable
// with std::errc values, which NoTemporaryAllowed relies on.
std::error_code LastError() { return {errno, std::generic_category()}; }

// What stands at a path once its links are followed, and where to write it.
struct TTarget {
    enum class TKind { Missing, Regular, Directory, Device, Fifo, Socket } Kind = TKind::Missing;
    fs::path Path;         // the file itself, or the final target of a link
    struct stat Status {}; // when it exists
};

// Block and character devices both fall through to Device. ResolveTarget never passes a link here,
// since it follows links with stat first.
TTarget::TKind KindOf(mode_t aMode)
{
    if (S_ISREG(aMode))
        return TTarget::TKind::Regular;
    if (S_ISDIR(aMode))
        return TTarget::TKind::Directory;
    if (S_ISFIFO(aMode))
        return TTarget::TKind::Fifo;
    if (S_ISSOCK(aMode))
        return TTarget::TKind::Socket;
    return TTarget::TKind::Device;
}

// Missing and Regular give an empty code, which callers would take for success, so this is asked
// only about the other kinds.
std::error_code RefusalFor(TTarget::TKind aKind)
{
    switch (aKind) {
    case TTarget::TKind::Directory: return std::make_error_code(std::errc::is_a_directory);
    case TTarget::TKind::Device: return TFileError::Device;
    case TTarget::TKind::Fifo: return TFileError::Fifo;
    case TTarget::TKind::Socket: return TFileError::Socket;
    case TTarget::TKind::Missing:
    case TTarget::TKind::Regular: break;
    }
    return {};
}

// The name a chain of dangling links ends at: the file that writing through them creates.
std::error_code DanglingLinkTarget(const fs::path& aLink, fs::path& aTarget)
{
    // With /a/link pointing to "b/new" and nothing at /a/b/new, the first round moves current to
    // /a/b/new, the second finds no link there and returns that path.
    fs::path current = aLink;
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            aTarget = current;
            return {};
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return error;
        }
        // A relative link is relative to the folder that holds it, not to the process's current
        // folder.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// Fills aTarget from lstat, and from stat when the path is a link. An empty code with Kind still
// Missing means the name is free to be created at aTarget.Path.
std::error_code ResolveTarget(const fs::path& aPath, TTarget& aTarget)
{
    aTarget.Path = aPath;
    struct stat link {};
    if (lstat(aPath.c_str(), &link) != 0) {
        // Only ENOENT counts as a free name. A missing parent folder gives ENOENT too, and then
        // shows up when the temporary file cannot be created.
        return errno == ENOENT ? std::error_code() : LastError();
    }
    if (!S_ISLNK(link.st_mode)) {
        aTarget.Kind = KindOf(link.st_mode);
        aTarget.Status = link;
        return {};
    }
    if (stat(aPath.c_str(), &aTarget.Status) != 0) {
        // The link itself exists, as lstat succeeded, so ENOENT here means that its target does
        // not.
        return errno == ENOENT ? DanglingLinkTarget(aPath, aTarget.Path) : LastError();
    }
    aTarget.Kind = KindOf(aTarget.Status.st_mode);
    if (aTarget.Kind == TTarget::TKind::Regular) {
        std::error_code error;
        // The real path puts the temporary file in the target's own folder and makes the rename
        // replace the file, not the link pointing to it.
        aTarget.Path = fs::canonical(aPath, error);
        return error;
    }
    return {};
}

// Windows' read-only mark is its owner's missing write permission; a file another user owns
// and this one may not write is refused as well, where a rename would have replaced it.
std::error_code CheckWritable(const TTarget& aTarget)
{
    // Tested on the mode itself because access checks let a superuser through. A mode of 0464 is
    // refused even though its group may write.
    if ((aTarget.Status.st_mode & S_IWUSR) == 0) {
        return TFileError::ReadOnlyFile;
    }
    // AT_EACCESS checks the effective ids, the ones that opening a file uses. Failures other than
    // EACCES are left for the writing steps to report.
    if (faccessat(AT_FDCWD, aTarget.Path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

// Loops because write may take only part of the data: if 4 of 10 bytes go out, the view shrinks to
// the remaining 6. An interrupted call is repeated, and empty input succeeds without a call.
std::error_code WriteAll(int aFd, std::string_view aBytes)
{
    while (!aBytes.empty()) {
        const ssize_t written = write(aFd, aBytes.data(), aBytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        aBytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name a descriptor this process holds.
std::optional<int> DescriptorNamed(const fs::path& aPath)
{
    // Only the spelling is normalised and no link is followed, so "/dev/./fd/3" is recognised as
    // descriptor 3.
    const fs::path path = aPath.lexically_normal();
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    const fs::path folder = path.parent_path();
    if (folder != "/dev/fd" && folder != "/proc/self/fd")
        return std::nullopt;
    const std::string number = path.filename().string();
    char* end = nullptr;
    const long fd = std::strtol(number.c_str(), &end, 10);
    // The whole last component must be a number: "/dev/fd/3x" stops at the x, and "/dev/fd/" has
    // an empty component. Both are then treated as ordinary paths.
    if (number.empty() || *end != '\0' || fd < 0 || fd > INT_MAX)
        return std::nullopt;
    return static_cast<int>(fd);
}

// aFlags is 0 for devices, pipes and sockets, and O_CREAT | O_TRUNC for a plain file. O_NOCTTY
// keeps a terminal opened here from becoming the controlling one.
std::error_code WriteInPlace(const fs::path& aPath, std::string_view aBytes, int aFlags)
{
    const int fd = open(aPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | aFlags, 0666);
    if (fd < 0) {
        return LastError();
    }
    std::error_code error = WriteAll(fd, aBytes);
    // Closing can report a write error that was delayed, so its result counts, but an earlier
    // error takes precedence.
    if (close(fd) != 0 && !error) {
        error = LastError();
    }
    return error;
}

// For /x/book.xls, process 412 and counter 0 this gives /x/.book.xls.412.0.tmp. It stays in the
// same folder because a rename cannot cross file systems.
fs::path TemporaryName(const fs::path& aPath)
{
    const std::string base = aPath.filename().string().substr(0, kMaxBaseLength);
    return aPath.parent_path() /
           ("." + base + "." + std::to_string(getpid()) + "." + std::to_string(gTemporaryCounter++) + ".tmp");
}

// Opens a new temporary file beside aPath; the umask applies as to any new file.
int CreateTemporary(const fs::path& aPath, fs::path& aTemporary)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        aTemporary = TemporaryName(aPath);
        // O_EXCL fails if the name exists in any form, even as a link, so an existing file is
        // never written into.
        const int fd = open(aTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    // Set again because the caller reads the reason from errno through LastError.
    errno = EEXIST;
    return -1;
}

// A file replaced keeps its permissions and, where this user may give it, its owner.
void KeepAttributesOf(const TTarget& aTarget, int aFd)
{
    // A new file has nothing to keep and stays with the mode the umask gave it.
    if (aTarget.Kind != TTarget::TKind::Regular) {
        return;
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640
    // becomes 0640.
    fchmod(aFd, aTarget.Status.st_mode & 07777);
    if (aTarget.Status.st_uid != geteuid() || aTarget.Status.st_gid != getegid()) {
        // Giving a file away usually needs privileges, so a refusal is ignored and the write goes
        // on with the owner unchanged.
        static_cast<void>(fchown(aFd, aTarget.Status.st_uid, aTarget.Status.st_gid));
        fchmod(aFd, aTarget.Status.st_mode & 07777); // chown clears set-id bits
    }
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncDirectory(const fs::path& aDirectory)
{
    // A bare name such as "book.xls" has an empty parent path, which stands for the current
    // folder.
    const int fd = open(aDirectory.empty() ? "." : aDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Covers EACCES and EPERM only. After another failure, such as a full disk, truncating the file in
// place could lose the old content with no room for the new.
bool NoTemporaryAllowed(const std::error_code& anError)
{
    return anError == std::errc::permission_denied || anError == std::errc::operation_not_permitted;
}

// Once the temporary file exists, the first error is kept, later steps that depend on success are
// skipped, and the descriptor is still closed and the file unlinked.
std::error_code WriteAndRename(const TTarget& aTarget, std::string_view aBytes, const TWriteOptions& anOptions)
{
    fs::path temporary;
    const int fd = CreateTemporary(aTarget.Path, temporary);
    if (fd < 0) {
        const std::error_code error = LastError();
        if (anOptions.TruncateInPlaceWithoutTemporary && NoTemporaryAllowed(error)) {
            return WriteInPlace(aTarget.Path, aBytes, O_CREAT | O_TRUNC);
        }
        return error;
    }
    // Done before any data is written, so the new content is not exposed under wider permissions
    // than the replaced file had.
    KeepAttributesOf(aTarget, fd);
    std::error_code error = WriteAll(fd, aBytes);
    // The data must reach the disk before the rename; otherwise a crash could leave the name on an
    // empty or partial file.
    if (!error && fsync(fd) != 0) {
        error = LastError();
    }
    if (close(fd) != 0 && !error) {
        error = LastError();
    }
    if (!error && rename(temporary.c_str(), aTarget.Path.c_str()) != 0) {
        error = LastError();
    }
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    SyncDirectory(aTarget.Path.parent_path());
    return {};
}

// Rejects names such as "/tmp/new/", whose last component is empty, and those ending in "." or
// "..", which can only mean a folder.
bool HasFileName(const fs::path& aPath)
{
    return !aPath.filename().empty() && aPath.filename() != "." && aPath.filename() != "..";
}

} // namespace

// Being noexcept, it must turn exceptions from path and string handling into codes; the catch
// blocks at the end do so.
std::error_code WriteFileSafely(const fs::path& aPath, std::string_view aBytes, const TWriteOptions& anOptions) noexcept
{
    try {
        // Checked before resolving, because opening /dev/stdout by name could give a fresh
        // descriptor with its own offset instead of the one already open.
        if (anOptions.WriteDevicesInPlace) {
            if (const std::optional<int> descriptor = DescriptorNamed(aPath)) {
                return WriteAll(*descriptor, aBytes);
            }
        }
        TTarget target;
        if (const std::error_code error = ResolveTarget(aPath, target)) {
            return error;
        }
        switch (target.Kind) {
        case TTarget::TKind::Missing:
            if (!HasFileName(target.Path)) {
                return std::make_error_code(std::errc::is_a_directory);
            }
            return WriteAndRename(target, aBytes, anOptions);
        case TTarget::TKind::Regular:
            if (const std::error_code error = CheckWritable(target)) {
                return error;
            }
            return WriteAndRename(target, aBytes, anOptions);
        case TTarget::TKind::Device:
        case TTarget::TKind::Fifo:
        case TTarget::TKind::Socket:
            if (anOptions.WriteDevicesInPlace) {
                return WriteInPlace(aPath, aBytes, 0);
            }
            break;
        case TTarget::TKind::Directory: break;
        }
        // Reached only by folders, and by devices, pipes and sockets without WriteDevicesInPlace,
        // so the code returned is not empty.
        return RefusalFor(target.Kind);
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    } catch (...) {
        return std::make_error_code(std::errc::io_error);
    }
}

// Uses stat, which opens nothing, so asking about a FIFO does not wait for a writer.
std::error_code CheckRegularFile(const fs::path& aPath) noexcept
{
    struct stat status {};
    if (stat(aPath.c_str(), &status) != 0) {
        return LastError();
    }
    return S_ISREG(status.st_mode) ? std::error_code() : RefusalFor(KindOf(status.st_mode));
}

std::error_code ReadRegularFile(const fs::path& aPath, std::string& aContent, std::uintmax_t aMaxSize) noexcept
{
    try {
        aContent.clear();
        if (const std::error_code error = CheckRegularFile(aPath)) {
            return error;
        }
        // Non-blocking, and checked again on the descriptor: a FIFO put there since is not waited for.
        const int fd = open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return LastError();
        }
        std::error_code error;
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            error = LastError();
        } else if (!S_ISREG(status.st_mode)) {
            error = RefusalFor(KindOf(status.st_mode));
        } else if (static_cast<std::uintmax_t>(status.st_size) > aMaxSize) {
            error = TFileError::FileTooLarge;
        } else {
            aContent.resize(static_cast<std::size_t>(status.st_size));
            std::size_t filled = 0;
            // Leaves when the string is full or an error is set. An interrupted read matches none
            // of the branches and is simply tried again.
            while (!error && filled < aContent.size()) {
                const ssize_t count = read(fd, aContent.data() + filled, aContent.size() - filled);
                if (count < 0 && errno != EINTR) {
                    error = LastError();
                } else if (count == 0) {
                    // Cutting the string to what was read also ends the loop: with a size of 100,
                    // a read of 60 and then 0 leaves 60 bytes and success.
                    aContent.resize(filled); // the file shrank while being read
                } else if (count > 0) {
                    filled += static_cast<std::size_t>(count);
                }
            }
        }
        close(fd);
        if (error) {
            // A failed read hands back no partial content.
            aContent.clear();
        }
        return error;
    } catch (const std::bad_alloc&) {
        aContent.clear();
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

#else

namespace {

// GetLastError values are Win32 codes, so they need the system category, not the generic one used
// for errno.
std::error_code LastWin32Error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// The same steps through the C library; MoveFileEx replaces the target and refuses a
// read-only one by itself.
std::error_code WriteAndRename(const fs::path& aPath, std::string_view aBytes, const TWriteOptions& anOptions)
{
    const DWORD attributes = GetFileAttributesW(aPath.c_str());
    // When the attributes cannot be read, the file is taken as new, and any real obstacle shows up
    // in the steps below.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::make_error_code(std::errc::is_a_directory);
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return TFileError::ReadOnlyFile;
    }
    // The suffix is added to the full name, so book.xls in process 412 uses book.xls.412.tmp in
    // the same folder.
    fs::path temporary = aPath;
    temporary += L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    std::FILE* file = _wfopen(temporary.c_str(), L"wbc"); // 'c': fflush commits to disk
    if (file == nullptr) {
        const std::error_code error(errno, std::generic_category());
        if (anOptions.TruncateInPlaceWithoutTemporary && error == std::errc::permission_denied) {
            file = _wfopen(aPath.c_str(), L"wbc");
            if (file == nullptr)
                return {errno, std::generic_category()};
            const bool written =
                std::fwrite(aBytes.data(), 1, aBytes.size(), file) == aBytes.size() && std::fflush(file) == 0;
            // fclose stands first so that the file is closed even when writing failed.
            return std::fclose(file) == 0 && written ? std::error_code()
                                                     : std::error_code(EIO, std::generic_category());
        }
        return error;
    }
    const bool written = std::fwrite(aBytes.data(), 1, aBytes.size(), file) == aBytes.size() && std::fflush(file) == 0;
    // Saved now because fclose may change errno.
    const int writeError = written ? 0 : errno;
    std::error_code ignored;
    // The file is closed before it is removed, as Windows normally refuses to delete a file the C
    // library still holds open.
    if (std::fclose(file) != 0 || !written) {
        fs::remove(temporary, ignored);
        return {writeError != 0 ? writeError : EIO, std::generic_category()};
    }
    // Without MOVEFILE_REPLACE_EXISTING the move would fail on an existing file;
    // MOVEFILE_WRITE_THROUGH makes the call wait until the move has reached the disk.
    if (MoveFileExW(temporary.c_str(), aPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const std::error_code renameError = LastWin32Error();
        fs::remove(temporary, ignored);
        return renameError;
    }
    return {};
}

} // namespace

std::error_code WriteFileSafely(const fs::path& aPath, std::string_view aBytes, const TWriteOptions& anOptions) noexcept
{
    try {
        return WriteAndRename(aPath, aBytes, anOptions);
    } catch (...) {
        return std::make_error_code(std::errc::io_error);
    }
}

std::error_code CheckRegularFile(const fs::path& aPath) noexcept
{
    std::error_code error;
    const fs::file_status status = fs::status(aPath, error);
    if (error)
        return error;
    if (fs::is_directory(status))
        return std::make_error_code(std::errc::is_a_directory);
    // Anything neither folder nor regular file is reported as Device; pipes and sockets are not
    // told apart here.
    return fs::is_regular_file(status) ? std::error_code() : make_error_code(TFileError::Device);
}

std::error_code ReadRegularFile(const fs::path& aPath, std::string& aContent, std::uintmax_t aMaxSize) noexcept
{
    try {
        aContent.clear();
        if (const std::error_code error = CheckRegularFile(aPath))
            return error;
        std::error_code error;
        const std::uintmax_t size = fs::file_size(aPath, error);
        if (error)
            return error;
        if (size > aMaxSize)
            return TFileError::FileTooLarge;
        std::FILE* file = _wfopen(aPath.c_str(), L"rb");
        if (file == nullptr)
            return {errno, std::generic_category()};
        aContent.resize(static_cast<std::size_t>(size));
        // The inner call fills the string and the outer resize cuts it to the bytes really read,
        // in case the file became shorter after its size was taken.
        aContent.resize(std::fread(aContent.data(), 1, aContent.size(), file));
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) {
            aContent.clear();
            return {EIO, std::generic_category()};
        }
        return {};
    } catch (...) {
        aContent.clear();
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

#endif

// The message quotes aPath as the caller gave it, even when the failure concerns a link's target
// or the temporary file.
void WriteWholeFile(const fs::path& aPath, std::string_view aBytes, const TWriteOptions& anOptions)
{
    if (const std::error_code error = WriteFileSafely(aPath, aBytes, anOptions)) {
        throw EFCreateError("Unable to create file \"" + aPath.string() + "\": " + error.message());
    }
}

} // namespace quillmark::rtl
