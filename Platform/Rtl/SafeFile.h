// Writing a file whole or not at all, and reading one without blocking or unbounded memory.
//
// What the writer does with each kind of target:
//   a regular file, or a name not used yet  a temporary file beside it is written, flushed and
//                                           renamed over it; the file keeps its permissions
//   a file with other hard links            the same: the name given gets the new file, the
//                                           other names keep the earlier content, whole (see
//                                           the README's file-safety notes for why)
//   a symbolic link                         its final target is written the same way, in the
//                                           target's folder; a dangling link's target is created
//   a read-only file                        refused (TFileError::ReadOnlyFile), as Windows does
//   a file this user may not write          refused (permission_denied)
//   a folder                                refused (is_a_directory)
//   a device, FIFO or socket                refused (TFileError::Device, Fifo, Socket), unless
//                                           WriteDevicesInPlace: then opened and written in place
//   no temporary file can be made beside it refused, unless TruncateInPlaceWithoutTemporary:
//                                           then the file is created or truncated in place
// Every failure leaves an earlier file as it was and no temporary file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Platform/Rtl/FileErrors.h"

namespace quillmark::rtl {

struct TWriteOptions {
    // For a report the user sends to a device or a pipe (--output=/dev/stdout): such targets are
    // written in place. /dev/stdout, /dev/stderr and /dev/fd/N write to the open descriptor itself,
    // so its offset and append mode hold, as in a shell redirection.
    bool WriteDevicesInPlace = false;
    // For a file that is "created, or truncated" (the diagnostics log): when its folder lets no
    // temporary file be made (read-only, not ours), the file itself is written in place.
    bool TruncateInPlaceWithoutTemporary = false;
};

// Writes aBytes as the whole content of aPath as the table above says; an empty code on success.
[[nodiscard]] std::error_code WriteFileSafely(const std::filesystem::path& aPath, std::string_view aBytes,
                                              const TWriteOptions& anOptions = {}) noexcept;

// The same, raising EFCreateError on failure:
//   Unable to create file "<aPath>": <the code's message>
void WriteWholeFile(const std::filesystem::path& aPath, std::string_view aBytes, const TWriteOptions& anOptions = {});

// Reads the whole content of a regular file (a symbolic link to one is followed) into aContent.
// A FIFO, device or socket is refused before anything is read, so the call never blocks; a
// folder gives is_a_directory; a file larger than aMaxSize bytes gives TFileError::FileTooLarge.
[[nodiscard]] std::error_code ReadRegularFile(const std::filesystem::path& aPath, std::string& aContent,
                                              std::uintmax_t aMaxSize) noexcept;

// The kind of an existing path, following symbolic links: an empty code for a regular file,
// else the code ReadRegularFile would give (no_such_file_or_directory when nothing is there).
[[nodiscard]] std::error_code CheckRegularFile(const std::filesystem::path& aPath) noexcept;

} // namespace quillmark::rtl
