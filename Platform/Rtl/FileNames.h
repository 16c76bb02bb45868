// File names as the program gives them (Windows names) mapped onto this system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quillmark::rtl {

// The local path of a Windows file name, resolved as Windows resolves names:
// - "c:\Donnees\test.xls" (either slash, any letter case) is <prefix>/drive_c/Donnees/test.xls;
//   a name rooted with one backslash ("\Donnees\test.xls") is on drive C:.
// - A relative name ("rel\sub.xls", either slash) is taken against the current folder as a
//   Windows path: inside a drive when the current folder is in one, else below the folder itself.
// - A component that does not exist with its exact case matches an existing one that differs
//   only in case; ".." stops at the drive root; trailing dots and spaces of a component go.
// - POSIX absolute paths ("/var/tmp/book.xls") are kept as they are.
// On a name Windows refuses, anError is set and the result is empty:
//   ERROR_BAD_NETPATH            a UNC name (\\server\share\...)
//   ERROR_INVALID_NAME           a device name (\\.\..., \\?\...), an empty name, a reserved name
//                                (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension)
//                                or a character Windows forbids (< > : " | ? * and control ones)
//   TFileError::LinkLeavesPrefix a name in a drive that a symbolic link leads out of the prefix
// (the Win32 codes in Win32ErrorCategory()). On Windows the name is returned unchanged.
std::filesystem::path MapFileName(std::string_view aFileName, std::error_code& anError);

// The same, raising std::system_error with the code.
std::filesystem::path MapFileName(std::string_view aFileName);

// The full name Windows gives a file name (as GetFullPathName does): a drive name with its
// components normalised as above but in the case written ("c:\Donnees\.\test.xls." is
// "c:\Donnees\test.xls"), a relative name joined to the current folder ("C:\Work\rel\sub.xls",
// or a POSIX path when the folder is outside the drives). The same codes as MapFileName for a
// name Windows refuses; nothing is looked up on disk.
std::string FullWindowsName(std::string_view aFileName, std::error_code& anError);

// The Windows form of a path inside a prefix drive ("C:\Donnees\test.xls");
// any other path as it is.
std::string ToWindowsPath(const std::filesystem::path& aPath);

} // namespace quillmark::rtl

// Also reachable without the namespace, as the run-time library's routines are.
using quillmark::rtl::MapFileName;
using quillmark::rtl::ToWindowsPath;
