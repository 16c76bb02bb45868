/*
 * Replaces a file by writing the new bytes to a temporary file in the target's folder, flushing it
 * and renaming it over the target, so whoever opens the path finds the old content or the new.
 * WriteAndRename runs the steps in that order and keeps the first error met. The one state shared
 * between calls is an atomic counter that keeps temporary names apart. The public function is
 * noexcept, so it turns exceptions into errno values.
 */
#include "Platform/Ole/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace quillmark::ole {

namespace {

namespace fs = std::filesystem;

// Leaves room for the temporary file's decorations within the 255-byte name limit.
constexpr std::size_t kMaxBaseLength = 200;
constexpr int kCreateAttempts = 100;

std::atomic<unsigned> gTemporaryCounter{0};

// For "dir/a.txt" in process 42 with the counter at 7 this gives "dir/.a.txt.42.7.tmp". Staying in
// the same folder matters because rename cannot cross file systems.
fs::path TemporaryName(const fs::path& aPath) {
  std::string base = aPath.filename().string().substr(0, kMaxBaseLength);
  return aPath.parent_path() / ("." + base + "." + std::to_string(getpid()) + "." +
                                std::to_string(gTemporaryCounter++) + ".tmp");
}

// Opens a new temporary file beside aPath; the umask applies as to any new file.
int CreateTemporary(const fs::path& aPath, fs::path& aTemporary) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    aTemporary = TemporaryName(aPath);
    const int fd = open(aTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, with the next counter value.
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int aFd, std::string_view aBytes) {
  while (!aBytes.empty()) {
    const ssize_t written = write(aFd, aBytes.data(), aBytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    // write may take fewer bytes than offered: if 4 of 10 are written, the next round offers the
    // other 6.
    aBytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A file replaced keeps its permissions.
void KeepPermissionsOf(const fs::path& aPath, int aFd) {
  struct stat existing {};
  if (stat(aPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    // fchmod ignores the umask, unlike the mode given to open; the mask drops the file type bits.
    fchmod(aFd, existing.st_mode & 07777);
  }
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncDirectory(const fs::path& aDirectory) {
  const int fd = open(aDirectory.empty() ? "." : aDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

int WriteAndRename(const fs::path& aPath, std::string_view aBytes) {
  fs::path temporary;
  const int fd = CreateTemporary(aPath, temporary);
  if (fd < 0) {
    return errno;
  }
  KeepPermissionsOf(aPath, fd);
  int error = WriteAll(fd, aBytes);
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (error == 0 && fsync(fd) != 0) {
    error = errno;
  }
  // Closed even after an earlier error, whose errno is then kept.
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && rename(temporary.c_str(), aPath.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  SyncDirectory(aPath.parent_path());
  return 0;
}

}  // namespace

int ReplaceFileAtomically(const fs::path& aPath, std::string_view aBytes) noexcept {
  try {
    // A path such as "dir/" has an empty file name.
    if (aPath.filename().empty() || aPath.filename() == "." || aPath.filename() == "..") {
      return EISDIR;
    }
    return WriteAndRename(aPath, aBytes);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return EIO;
  }
}

}  // namespace quillmark::ole
