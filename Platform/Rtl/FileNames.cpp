#include "Platform/Rtl/FileNames.h"

#ifndef _WIN32

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

#include "Platform/Ole/ClassRegistry.h"

namespace quillmark::rtl {

namespace fs = std::filesystem;

namespace {

struct DrivePath {
  char letter;  // lower case
  std::vector<std::string> components;  // without ".", "..", or empty parts
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits at either slash; ".." removes the component before it and stops at the root.
std::vector<std::string> NormalisedComponents(std::string_view aRest) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= aRest.size()) {
    std::size_t end = start;
    while (end < aRest.size() && !IsSeparator(aRest[end])) {
      ++end;
    }
    const std::string_view part = aRest.substr(start, end - start);
    if (part == "..") {
      if (!components.empty()) {
        components.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

// "X:...", or a name rooted with a backslash (the root of drive C:).
std::optional<DrivePath> ParseDrivePath(std::string_view aName) {
  if (aName.size() >= 2 && IsDriveLetter(aName[0]) && aName[1] == ':') {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(aName[0])));
    return DrivePath{letter, NormalisedComponents(aName.substr(2))};
  }
  if (aName.size() >= 1 && aName[0] == '\\' && (aName.size() == 1 || aName[1] != '\\')) {
    return DrivePath{'c', NormalisedComponents(aName.substr(1))};
  }
  return std::nullopt;
}

// Case folding for ASCII and the Latin-1 letters, decoded from UTF-8; other
// characters compare exactly.
std::u32string Folded(std::string_view aName) {
  std::u32string folded;
  for (std::size_t index = 0; index < aName.size(); ++index) {
    const auto byte = static_cast<unsigned char>(aName[index]);
    char32_t codePoint = byte;
    if ((byte == 0xC3) && index + 1 < aName.size()) {
      codePoint = 0xC0 + (static_cast<unsigned char>(aName[++index]) & 0x3F);
    }
    if ((codePoint >= 'A' && codePoint <= 'Z') ||
        (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7)) {
      codePoint += 0x20;
    }
    folded += codePoint;
  }
  return folded;
}

// The existing entry of aDirectory named like aComponent but for case, if any;
// when several match, the first in name order, so the choice never varies.
std::optional<fs::path> FindIgnoringCase(const fs::path& aDirectory, const std::string& aComponent) {
  const std::u32string wanted = Folded(aComponent);
  std::optional<fs::path> best;
  // Stepped with error codes: an unreadable folder means no match, not an exception.
  std::error_code error;
  for (fs::directory_iterator entry(aDirectory, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path name = entry->path().filename();
    if (Folded(name.string()) == wanted && (!best || name < best->filename())) {
      best = entry->path();
    }
  }
  return best;
}

fs::path ResolveInDrive(const DrivePath& aDrive) {
  fs::path current = quillmark::ole::PrefixDirectory() / (std::string("drive_") + aDrive.letter);
  bool existing = true;  // once a component is missing, nothing below it can exist
  for (const std::string& component : aDrive.components) {
    fs::path exact = current / component;
    std::error_code error;
    if (existing && !fs::exists(fs::symlink_status(exact, error))) {
      if (std::optional<fs::path> found = FindIgnoringCase(current, component)) {
        exact = *found;
      } else {
        existing = false;
      }
    }
    current = std::move(exact);
  }
  return current;
}

fs::path PrefixWithoutTrailingSeparator() {
  fs::path prefix = quillmark::ole::PrefixDirectory().lexically_normal();
  if (prefix.has_relative_path() && prefix.filename().empty()) {
    prefix = prefix.parent_path();
  }
  return prefix;
}

// "drive_c" gives 'C'.
std::optional<char> DriveOfDirectory(const fs::path& aName) {
  const std::string name = aName.string();
  if (name.size() != 7 || name.compare(0, 6, "drive_") != 0 || name[6] < 'a' || name[6] > 'z') {
    return std::nullopt;
  }
  return static_cast<char>(name[6] - 'a' + 'A');
}

}  // namespace

fs::path MapFileName(std::string_view aFileName) {
  if (const std::optional<DrivePath> drive = ParseDrivePath(aFileName)) {
    return ResolveInDrive(*drive);
  }
  const fs::path name{std::string(aFileName)};
  if (name.is_absolute()) {
    return name;
  }
  return fs::current_path() / name;
}

std::string ToWindowsPath(const fs::path& aPath) {
  std::error_code error;
  const fs::path absolute = fs::absolute(aPath, error).lexically_normal();
  const fs::path relative = absolute.lexically_relative(PrefixWithoutTrailingSeparator());
  if (error || relative.empty() || *relative.begin() == "..") {
    return aPath.string();
  }
  auto part = relative.begin();
  const std::optional<char> letter = DriveOfDirectory(*part);
  if (!letter) {
    return aPath.string();
  }
  std::string windows{*letter, ':'};
  bool any = false;
  for (++part; part != relative.end(); ++part) {
    if (!part->empty() && *part != ".") {
      windows += '\\';
      windows += part->string();
      any = true;
    }
  }
  return any ? windows : windows + '\\';
}

}  // namespace quillmark::rtl

#else

namespace quillmark::rtl {

std::filesystem::path MapFileName(std::string_view aFileName) {
  return std::filesystem::path(std::string(aFileName));
}

std::string ToWindowsPath(const std::filesystem::path& aPath) { return aPath.string(); }

}  // namespace quillmark::rtl

#endif
