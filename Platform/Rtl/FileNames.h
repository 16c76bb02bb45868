// File names as the program gives them (Windows drive paths) mapped onto this system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmark::rtl {

// "c:\Donnees\test.xls" (either slash, any letter case) becomes
// <prefix>/drive_c/Donnees/test.xls; a component that does not exist with its
// exact case matches an existing one that differs only in case; ".." stops at
// the drive root. POSIX absolute paths are kept; relative names are taken
// against the current directory. On Windows the name is returned unchanged.
std::filesystem::path MapFileName(std::string_view aFileName);

// The Windows form of a path inside a prefix drive ("C:\Donnees\test.xls");
// any other path as it is.
std::string ToWindowsPath(const std::filesystem::path& aPath);

}  // namespace quillmark::rtl

// Also reachable without the namespace, as the run-time library's routines are.
using quillmark::rtl::MapFileName;
using quillmark::rtl::ToWindowsPath;
