#include "Platform/Rtl/SafeFile.h"

#include <string>
#include <system_error>

#include "Platform/Rtl/Exception.h"

#ifdef _WIN32
#include <cerrno>
#include <cstdio>
#else
#include "Platform/Ole/AtomicFile.h"
#endif

namespace quillmark::rtl {

namespace {

[[noreturn]] void RaiseCreateError(const std::filesystem::path& aPath, const std::string& aReason) {
  throw EFCreateError("Unable to create file \"" + aPath.string() + "\": " + aReason);
}

#ifdef _WIN32
// Windows: the same steps through the C library; MoveFileEx replaces the target.
std::error_code ReplaceFile(const std::filesystem::path& aPath, std::string_view aBytes) {
  std::filesystem::path temporary = aPath;
  temporary += ".tmp";
  std::FILE* file = _wfopen(temporary.c_str(), L"wbc");  // 'c': fflush commits to disk
  if (file == nullptr) {
    return {errno, std::generic_category()};
  }
  const bool written = std::fwrite(aBytes.data(), 1, aBytes.size(), file) == aBytes.size() &&
                       std::fflush(file) == 0;
  const int writeError = written ? 0 : errno;
  std::error_code ignored;
  if (std::fclose(file) != 0 || !written) {
    std::filesystem::remove(temporary, ignored);
    return {writeError != 0 ? writeError : EIO, std::generic_category()};
  }
  if (MoveFileExW(temporary.c_str(), aPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    const std::error_code renameError(static_cast<int>(GetLastError()), std::system_category());
    std::filesystem::remove(temporary, ignored);
    return renameError;
  }
  return {};
}
#else
std::error_code ReplaceFile(const std::filesystem::path& aPath, std::string_view aBytes) {
  const int error = quillmark::ole::ReplaceFileAtomically(aPath, aBytes);
  return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}
#endif

}  // namespace

void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aBytes) {
  if (const std::error_code error = ReplaceFile(aPath, aBytes)) {
    RaiseCreateError(aPath, error.message());
  }
}

}  // namespace quillmark::rtl
