#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmark::test {

class TTemporaryDirectory {
public:
  explicit TTemporaryDirectory(const std::string& aStem = "quillmark") {
    std::string pattern = (std::filesystem::temp_directory_path() / (aStem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    FPath = pattern;
  }
  TTemporaryDirectory(const TTemporaryDirectory&) = delete;
  TTemporaryDirectory& operator=(const TTemporaryDirectory&) = delete;
  ~TTemporaryDirectory() {
    std::error_code error;
    // Folders a test made read-only must become writable again to be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(FPath, error);
  }

  const std::filesystem::path& Path() const noexcept { return FPath; }

private:
  std::filesystem::path FPath;
};

}  // namespace quillmark::test
