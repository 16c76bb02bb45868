// Replacing a file whole or not at all: a temporary file in the same folder is
// written, flushed to disk and renamed over the target.
#pragma once

#ifndef _WIN32

#include <filesystem>
#include <string_view>

namespace quillmark::ole {

// 0 on success, else the errno of the step that failed; the temporary file is
// removed then and an earlier file of that name is left as it was.
int ReplaceFileAtomically(const std::filesystem::path& aPath, std::string_view aBytes) noexcept;

}  // namespace quillmark::ole

#endif
