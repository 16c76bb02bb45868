#include "Platform/Rtl/FileNames.h"

#ifndef _WIN32

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/FileErrors.h"

namespace quillmark::rtl {

namespace fs = std::filesystem;

namespace {

struct DrivePath {
    char letter;                         // lower case
    std::vector<std::string> components; // without ".", "..", or empty parts
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The characters Windows refuses in a file name (the drive's colon is taken off before).
bool IsForbidden(char c) { return static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*", c) != nullptr; }

std::string LowerAscii(std::string_view aText)
{
    std::string lower(aText);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension ("nul.txt") and trailing spaces
// before it ("con .txt"), in any case.
bool IsReservedName(std::string_view aComponent)
{
    std::string_view base = aComponent.substr(0, aComponent.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    const std::string lower = LowerAscii(base);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") {
        return true;
    }
    return lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0) &&
           lower[3] >= '1' && lower[3] <= '9';
}

// Windows drops a component's trailing dots and spaces ("test.xls. " is "test.xls").
std::string WithoutTrailingDotsAndSpaces(std::string_view aComponent)
{
    std::size_t end = aComponent.size();
    while (end > 0 && (aComponent[end - 1] == '.' || aComponent[end - 1] == ' ')) {
        --end;
    }
    return std::string(aComponent.substr(0, end));
}

// Splits at either slash; ".." removes the component before it (or, with aClimbs, is kept when
// none is left, for a name relative to a folder outside the drives). Components Windows would
// refuse set anError.
std::vector<std::string> NormalisedComponents(std::string_view aRest, std::error_code& anError,
                                              std::size_t* aClimbs = nullptr)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= aRest.size()) {
        std::size_t end = start;
        while (end < aRest.size() && !IsSeparator(aRest[end])) {
            ++end;
        }
        const std::string_view part = aRest.substr(start, end - start);
        start = end + 1;
        if (part == "..") {
            if (!components.empty()) {
                components.pop_back();
            } else if (aClimbs != nullptr) {
                ++*aClimbs;
            }
            continue;
        }
        if (part.empty() || part == ".") {
            continue;
        }
        if (std::any_of(part.begin(), part.end(), IsForbidden) || IsReservedName(part)) {
            anError = Win32Error(ERROR_INVALID_NAME);
            return {};
        }
        std::string kept = WithoutTrailingDotsAndSpaces(part);
        if (!kept.empty()) {
            components.push_back(std::move(kept));
        }
    }
    return components;
}

// "\\server\share\..." is a network name; "\\.\..." and "\\?\..." are device names.
std::error_code NetworkOrDeviceName(std::string_view aName)
{
    if (aName.size() < 2 || !IsSeparator(aName[0]) || !IsSeparator(aName[1])) {
        return {};
    }
    const bool device =
        aName.size() >= 3 && (aName[2] == '.' || aName[2] == '?') && (aName.size() == 3 || IsSeparator(aName[3]));
    return Win32Error(device ? ERROR_INVALID_NAME : ERROR_BAD_NETPATH);
}

// "X:...", or a name rooted with a backslash (the root of drive C:).
std::optional<DrivePath> ParseDrivePath(std::string_view aName, std::error_code& anError)
{
    if (aName.size() >= 2 && IsDriveLetter(aName[0]) && aName[1] == ':') {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(aName[0])));
        return DrivePath{letter, NormalisedComponents(aName.substr(2), anError)};
    }
    if (aName.size() >= 1 && aName[0] == '\\') {
        return DrivePath{'c', NormalisedComponents(aName.substr(1), anError)};
    }
    return std::nullopt;
}

// Case folding for ASCII and the Latin-1 letters, decoded from UTF-8; other
// characters compare exactly.
std::u32string Folded(std::string_view aName)
{
    std::u32string folded;
    for (std::size_t index = 0; index < aName.size(); ++index) {
        const auto byte = static_cast<unsigned char>(aName[index]);
        char32_t codePoint = byte;
        if ((byte == 0xC3) && index + 1 < aName.size()) {
            codePoint = 0xC0 + (static_cast<unsigned char>(aName[++index]) & 0x3F);
        }
        if ((codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7)) {
            codePoint += 0x20;
        }
        folded += codePoint;
    }
    return folded;
}

// The existing entry of aDirectory named like aComponent but for case, if any;
// when several match, the first in name order, so the choice never varies.
std::optional<fs::path> FindIgnoringCase(const fs::path& aDirectory, const std::string& aComponent)
{
    const std::u32string wanted = Folded(aComponent);
    std::optional<fs::path> best;
    // Stepped with error codes: an unreadable folder means no match, not an exception.
    std::error_code error;
    for (fs::directory_iterator entry(aDirectory, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (Folded(name.string()) == wanted && (!best || name < best->filename())) {
            best = entry->path();
        }
    }
    return best;
}

// Each component below aStart, matched ignoring case where the exact one does not exist.
fs::path ResolveBelow(fs::path aStart, const std::vector<std::string>& aComponents)
{
    fs::path current = std::move(aStart);
    bool existing = true; // once a component is missing, nothing below it can exist
    for (const std::string& component : aComponents) {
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

fs::path DriveRoot(char aLetter) { return quillmark::ole::PrefixDirectory() / (std::string("drive_") + aLetter); }

// Where a path leads once every symbolic link in it is followed, also a dangling last link
// (writing through it creates its target).
fs::path WhereLinksLead(const fs::path& aPath)
{
    constexpr int kMaxLinksFollowed = 40;
    fs::path current = aPath;
    std::error_code error;
    for (int followed = 0; followed < kMaxLinksFollowed && fs::is_symlink(fs::symlink_status(current, error));
         ++followed) {
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    const fs::path resolved = fs::weakly_canonical(current, error);
    return error ? current.lexically_normal() : resolved;
}

bool IsWithin(const fs::path& aPath, const fs::path& aFolder)
{
    const fs::path relative = aPath.lexically_relative(aFolder);
    return !relative.empty() && *relative.begin() != "..";
}

// A drive path stays inside the prefix, also through the links it passes.
std::error_code CheckInsidePrefix(const fs::path& aPath)
{
    std::error_code error;
    fs::path prefix = fs::weakly_canonical(quillmark::ole::PrefixDirectory(), error);
    if (error) {
        prefix = quillmark::ole::PrefixDirectory().lexically_normal();
    }
    return IsWithin(WhereLinksLead(aPath), prefix) ? std::error_code() : TFileError::LinkLeavesPrefix;
}

fs::path PrefixWithoutTrailingSeparator()
{
    fs::path prefix = quillmark::ole::PrefixDirectory().lexically_normal();
    if (prefix.has_relative_path() && prefix.filename().empty()) {
        prefix = prefix.parent_path();
    }
    return prefix;
}

// "drive_c" gives 'C'.
std::optional<char> DriveOfDirectory(const fs::path& aName)
{
    const std::string name = aName.string();
    if (name.size() != 7 || name.compare(0, 6, "drive_") != 0 || name[6] < 'a' || name[6] > 'z') {
        return std::nullopt;
    }
    return static_cast<char>(name[6] - 'a' + 'A');
}

// The drive and its components of a folder inside a prefix drive.
std::optional<DrivePath> DriveOfFolder(const fs::path& aFolder)
{
    const fs::path relative = aFolder.lexically_normal().lexically_relative(PrefixWithoutTrailingSeparator());
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    auto part = relative.begin();
    const std::optional<char> letter = DriveOfDirectory(*part);
    if (!letter) {
        return std::nullopt;
    }
    DrivePath drive{static_cast<char>(std::tolower(static_cast<unsigned char>(*letter))), {}};
    for (++part; part != relative.end(); ++part) {
        if (!part->empty() && *part != ".") {
            drive.components.push_back(part->string());
        }
    }
    return drive;
}

fs::path MapDrivePath(const DrivePath& aDrive, std::error_code& anError)
{
    fs::path path = ResolveBelow(DriveRoot(aDrive.letter), aDrive.components);
    anError = CheckInsidePrefix(path);
    return anError ? fs::path() : path;
}

// A relative name in the current folder: in its drive when the folder is inside one, else
// below the folder ("..", when it climbs past the name's own components, climbs the folder).
fs::path MapRelativeName(std::string_view aFileName, std::error_code& anError)
{
    const fs::path folder = fs::current_path();
    if (std::optional<DrivePath> drive = DriveOfFolder(folder)) {
        std::string joined;
        for (const std::string& component : drive->components) {
            joined += component + '\\';
        }
        joined += aFileName;
        drive->components = NormalisedComponents(joined, anError);
        return anError ? fs::path() : MapDrivePath(*drive, anError);
    }
    std::size_t climbs = 0;
    const std::vector<std::string> components = NormalisedComponents(aFileName, anError, &climbs);
    if (anError) {
        return {};
    }
    fs::path start = folder;
    for (; climbs > 0 && start.has_relative_path(); --climbs) {
        start = start.parent_path();
    }
    return ResolveBelow(start, components);
}

// What no name maps to: the empty one, network and device names.
std::error_code RefusedName(std::string_view aName)
{
    if (aName.empty()) {
        return Win32Error(ERROR_INVALID_NAME);
    }
    return NetworkOrDeviceName(aName);
}

} // namespace

fs::path MapFileName(std::string_view aFileName, std::error_code& anError)
{
    if ((anError = RefusedName(aFileName))) {
        return {};
    }
    if (std::optional<DrivePath> drive = ParseDrivePath(aFileName, anError)) {
        return anError ? fs::path() : MapDrivePath(*drive, anError);
    }
    if (aFileName.front() == '/') {
        return fs::path(std::string(aFileName));
    }
    return MapRelativeName(aFileName, anError);
}

std::string FullWindowsName(std::string_view aFileName, std::error_code& anError)
{
    if ((anError = RefusedName(aFileName))) {
        return {};
    }
    std::optional<DrivePath> drive;
    std::string letter;
    if (aFileName.size() >= 2 && IsDriveLetter(aFileName[0]) && aFileName[1] == ':') {
        letter = aFileName.substr(0, 1); // as the caller wrote it, as Windows keeps it
        drive = ParseDrivePath(aFileName, anError);
    } else if (aFileName.front() == '\\') {
        letter = "C";
        drive = ParseDrivePath(aFileName, anError);
    } else if (aFileName.front() == '/') {
        return std::string(aFileName);
    } else if ((drive = DriveOfFolder(fs::current_path()))) {
        letter = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive->letter))));
        std::string joined;
        for (const std::string& component : drive->components) {
            joined += component + '\\';
        }
        drive->components = NormalisedComponents(joined + std::string(aFileName), anError);
    } else {
        std::size_t climbs = 0;
        const std::vector<std::string> components = NormalisedComponents(aFileName, anError, &climbs);
        fs::path path = fs::current_path();
        for (; climbs > 0 && path.has_relative_path(); --climbs) {
            path = path.parent_path();
        }
        for (const std::string& component : components) {
            path /= component;
        }
        return anError ? std::string() : path.string();
    }
    if (anError) {
        return {};
    }
    std::string name = letter + ":";
    for (const std::string& component : drive->components) {
        name += '\\' + component;
    }
    return drive->components.empty() ? name + '\\' : name;
}

fs::path MapFileName(std::string_view aFileName)
{
    std::error_code error;
    fs::path path = MapFileName(aFileName, error);
    if (error) {
        throw std::system_error(error, "Cannot use the file name \"" + std::string(aFileName) + "\"");
    }
    return path;
}

std::string ToWindowsPath(const fs::path& aPath)
{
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

} // namespace quillmark::rtl

#else

namespace quillmark::rtl {

std::filesystem::path MapFileName(std::string_view aFileName, std::error_code& anError)
{
    anError.clear();
    return std::filesystem::path(std::string(aFileName));
}

std::filesystem::path MapFileName(std::string_view aFileName) { return std::filesystem::path(std::string(aFileName)); }

std::string FullWindowsName(std::string_view aFileName, std::error_code& anError)
{
    anError.clear();
    return std::string(aFileName);
}

std::string ToWindowsPath(const std::filesystem::path& aPath) { return aPath.string(); }

} // namespace quillmark::rtl

#endif
