// A fresh prefix directory for one test: QUILLMARK_PREFIX points at it while
// the object lives, and the folder goes with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmark::testing {

class TemporaryPrefix {
 public:
  TemporaryPrefix() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-prefix-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary prefix");
    }
    FPath = pattern;
    if (const char* previous = std::getenv("QUILLMARK_PREFIX")) {
      FPrevious = previous;
    }
    setenv("QUILLMARK_PREFIX", FPath.c_str(), 1);
  }
  TemporaryPrefix(const TemporaryPrefix&) = delete;
  TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;
  ~TemporaryPrefix() {
    if (FPrevious) {
      setenv("QUILLMARK_PREFIX", FPrevious->c_str(), 1);
    } else {
      unsetenv("QUILLMARK_PREFIX");
    }
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }

  const std::filesystem::path& Path() const { return FPath; }

  // Writes a file below the prefix, making its folders.
  void Write(const std::filesystem::path& aRelative, const std::string& aContent) const {
    const std::filesystem::path file = FPath / aRelative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << aContent;
  }

  // The whole file; empty when it cannot be read.
  static std::string Read(const std::filesystem::path& aFile) {
    std::ifstream stream(aFile, std::ios::binary | std::ios::ate);
    const std::streamoff size = stream ? static_cast<std::streamoff>(stream.tellg()) : 0;
    std::string content(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    stream.seekg(0);
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
  }

 private:
  std::filesystem::path FPath;
  std::optional<std::string> FPrevious;
};

}  // namespace quillmark::testing
