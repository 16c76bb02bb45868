// Writing a file whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillmark::rtl {

// Writes a temporary file in the same folder, flushes it and renames it over
// aPath. On any failure the temporary file is removed, an earlier file is left
// untouched and EFCreateError is raised:
//   Unable to create file "<aPath>": <reason>
void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aBytes);

}  // namespace quillmark::rtl

// Also reachable without the namespace, as the run-time library's routines are.
using quillmark::rtl::WriteFileAtomically;
