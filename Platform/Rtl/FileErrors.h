// The reasons a file cannot be written, read or named, as error codes: the system's (errno,
// std::generic_category), Windows' for names it refuses (Win32ErrorCategory), and the few
// this layer adds (TFileError). Callers build their messages from the codes, never from text.
#pragma once

#include <system_error>

namespace quillmark::rtl {

enum class TFileError {
    ReadOnlyFile = 1, // the target's read-only mark (no write permission for its owner) is set
    Device,           // a character or block device
    Fifo,             // a named pipe
    Socket,           // a socket
    LinkLeavesPrefix, // a symbolic link inside a drive leads outside the prefix
    FileTooLarge,     // bigger than the reader was asked to accept
};

const std::error_category& FileErrorCategory() noexcept;
std::error_code make_error_code(TFileError anError) noexcept;

// Win32 error codes (ERROR_INVALID_NAME, ERROR_BAD_NETPATH ...) with the system's texts; on
// Windows this is std::system_category().
const std::error_category& Win32ErrorCategory() noexcept;
std::error_code Win32Error(unsigned long aCode) noexcept;

} // namespace quillmark::rtl

template <>
struct std::is_error_code_enum<quillmark::rtl::TFileError> : std::true_type {};
