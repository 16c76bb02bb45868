/*
 * Keeps the class registry as one-line text files under the prefix directory, and adds, finds and
 * removes entries there. Registering writes the module path under the class, then the class's GUID
 * text under the ProgID; activation reads them the other way, from ProgID to class to module.
 * Entries are written through WriteRegistryFile and read through ReadFirstLine, which share the
 * one-line format. Nothing is cached between calls, so a lookup sees the files as they are at that
 * moment. The register, unregister and find functions turn exceptions into a failure code or an
 * empty result.
 */
#include "Platform/Ole/ClassRegistry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace quillmark::ole {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRegistryFileSize = 4096;
constexpr std::size_t kMaxProgIdLength = 255;

// HOME wins when it is set and not empty, then the user's password entry, then the current
// directory.
fs::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so found must be checked too. Its
    // strings lie in buffer; the returned path copies pw_dir before buffer is freed.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_dir;
    }
    return fs::current_path();
}

fs::path RegistryDirectory() { return PrefixDirectory() / "registry"; }

// The name must have passed IsPlainName: appending one that starts with "/" would replace the
// registry path instead of extending it.
fs::path ProgIdFile(std::string_view aProgId) { return RegistryDirectory() / "progid" / aProgId; }

fs::path ClassDirectory(REFCLSID aClsid) { return RegistryDirectory() / "clsid" / GuidToString(aClsid); }

// A ProgID is one file name: no separators, no "." or "..", no control characters,
// so a lookup never reads outside the registry.
bool IsPlainName(std::string_view aName)
{
    if (aName.empty() || aName.size() > kMaxProgIdLength || aName == "." || aName == "..") {
        return false;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters, refusing UTF-8 names.
    return std::none_of(aName.begin(), aName.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// Given both ends, std::equal compares lengths too, so "abc" does not match "ABCD".
bool EqualIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return std::equal(aLeft.begin(), aLeft.end(), aRight.begin(), aRight.end(), [](char l, char r) {
        return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(r));
    });
}

// The file's first line; nullopt when it is missing, unreadable or implausibly large.
std::optional<std::string> ReadFirstLine(const fs::path& aFile)
{
    std::error_code error;
    // On failure file_size returns the largest value of its type, so that case is refused by the
    // size test as well.
    if (!fs::is_regular_file(aFile, error) || fs::file_size(aFile, error) > kMaxRegistryFileSize) {
        return std::nullopt;
    }
    std::ifstream stream(aFile, std::ios::binary);
    std::string line;
    // getline fails on an empty file, giving nullopt; a file holding just a newline gives an empty
    // string.
    if (!stream || !std::getline(stream, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// The exact spelling is tried first, which spares the scan. Otherwise the first entry that matches
// without regard to case wins, in whatever order the directory lists them.
std::optional<fs::path> FindProgIdFile(std::string_view aProgId)
{
    const fs::path exact = ProgIdFile(aProgId);
    std::error_code error;
    if (fs::is_regular_file(exact, error)) {
        return exact;
    }
    // A folder that cannot be opened sets error and gives an empty range, so the result is
    // nullopt.
    for (const fs::directory_entry& entry : fs::directory_iterator(exact.parent_path(), error)) {
        if (EqualIgnoringCase(entry.path().filename().string(), aProgId)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// The registry's own small files, replaced whole: a temporary file beside the entry, renamed
// over it. (The program's files go through the run-time layer's safe writer, which sits above
// this layer; registry entries are plain files COM itself keeps.)
bool ReplaceRegistryFile(const fs::path& aFile, const std::string& aContent)
{
    const fs::path temporary =
        aFile.parent_path() / ("." + aFile.filename().string() + "." + std::to_string(getpid()) + ".tmp");
    // O_TRUNC lets a leftover of an earlier process with the same id be reused; O_NOFOLLOW makes
    // open fail if the name is a symbolic link.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure, with no retry for the rest.
    bool written =
        write(fd, aContent.data(), aContent.size()) == static_cast<ssize_t>(aContent.size()) && fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write failed.
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), aFile.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Creates the folders on first use. The newline added here is the one ReadFirstLine strips.
bool WriteRegistryFile(const fs::path& aFile, const std::string& aLine)
{
    std::error_code error;
    fs::create_directories(aFile.parent_path(), error);
    return !error && ReplaceRegistryFile(aFile, aLine + "\n");
}

} // namespace

fs::path PrefixDirectory()
{
    // An empty variable counts as unset. A relative value is resolved against the current
    // directory at each call, and "/a/./b/../c" becomes "/a/c".
    if (const char* prefix = std::getenv("QUILLMARK_PREFIX"); prefix != nullptr && *prefix != '\0') {
        return fs::absolute(prefix).lexically_normal();
    }
    return (HomeDirectory() / ".quillmark").lexically_normal();
}

HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const char* aModulePath)
{
    if (aModulePath == nullptr || *aModulePath == '\0' || (aProgId != nullptr && !IsPlainName(aProgId))) {
        return E_INVALIDARG;
    }
    try {
        // UnregisterModule finds classes by comparing this text, so both must build it the same
        // way. Whether the file exists is not checked here.
        const fs::path module = fs::absolute(aModulePath).lexically_normal();
        if (!WriteRegistryFile(ClassDirectory(aClsid) / "InprocServer32", module.string())) {
            return SELFREG_E_CLASS;
        }
        // Written second, so a ProgID is recorded only once its class has a module.
        if (aProgId != nullptr && !WriteRegistryFile(ProgIdFile(aProgId), GuidToString(aClsid))) {
            return SELFREG_E_CLASS;
        }
        return S_OK;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}

HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const fs::path& aModule)
{
    // An empty path becomes null, which the other overload answers with E_INVALIDARG.
    return RegisterInprocServer(aClsid, aProgId, aModule.empty() ? nullptr : aModule.c_str());
}

fs::path ModuleFileOf(const void* anAddress)
{
    Dl_info info{};
    // dladdr finds the loaded module whose mapping contains the address; the name it gives may be
    // relative, hence the fs::absolute below.
    if (dladdr(anAddress, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const fs::path module = fs::absolute(info.dli_fname, error);
    return error ? fs::path() : module.lexically_normal();
}

HRESULT UnregisterInprocServer(REFCLSID aClsid, const char* aProgId)
{
    if (aProgId != nullptr && !IsPlainName(aProgId)) {
        return E_INVALIDARG;
    }
    try {
        std::error_code error;
        // A missing directory is no error to remove_all, so unregistering twice still succeeds.
        fs::remove_all(ClassDirectory(aClsid), error);
        if (error) {
            return SELFREG_E_CLASS;
        }
        if (aProgId == nullptr) {
            return S_OK;
        }
        // Another class may have taken the ProgID since; its entry stays.
        const fs::path progIdFile = ProgIdFile(aProgId);
        const std::optional<std::string> line = ReadFirstLine(progIdFile);
        const std::optional<GUID> registered = line ? GuidFromString(*line) : std::nullopt;
        // remove returns false without an error when the file is already gone, so only false
        // together with error is a failure.
        if (registered && *registered == aClsid && !fs::remove(progIdFile, error) && error) {
            return SELFREG_E_CLASS;
        }
        return S_OK;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}

HRESULT UnregisterModule(const fs::path& aModule, std::size_t& aRemoved)
{
    aRemoved = 0;
    try {
        const std::string module = fs::absolute(aModule).lexically_normal().string();
        std::vector<CLSID> classes;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(RegistryDirectory() / "clsid", error)) {
            const std::optional<GUID> clsid = GuidFromString(entry.path().filename().string());
            const std::optional<std::string> line = ReadFirstLine(entry.path() / "InprocServer32");
            // Compared as text: another spelling of the same file, such as one through a symbolic
            // link, does not match.
            if (clsid && line && *line == module) {
                classes.push_back(*clsid);
            }
        }
        // ProgIDs first, while the classes they name are still known.
        for (const fs::directory_entry& entry : fs::directory_iterator(RegistryDirectory() / "progid", error)) {
            const std::optional<std::string> line = ReadFirstLine(entry.path());
            const std::optional<GUID> named = line ? GuidFromString(*line) : std::nullopt;
            if (named && std::find(classes.begin(), classes.end(), *named) != classes.end() &&
                !fs::remove(entry.path(), error) && error) {
                return SELFREG_E_CLASS;
            }
        }
        // Classes go last, so if a ProgID cannot be removed, a repeated call still finds them by
        // their module. After a failure in this loop, aRemoved holds the number already removed.
        for (const CLSID& clsid : classes) {
            fs::remove_all(ClassDirectory(clsid), error);
            if (error) {
                return SELFREG_E_CLASS;
            }
            ++aRemoved;
        }
        return aRemoved > 0 ? S_OK : S_FALSE;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}

// A name that is not plain, a missing file and a line that is no GUID all give nullopt, which
// CLSIDFromProgID reports as CO_E_CLASSSTRING.
std::optional<CLSID> FindProgId(std::string_view aProgId)
{
    if (!IsPlainName(aProgId)) {
        return std::nullopt;
    }
    try {
        const std::optional<fs::path> file = FindProgIdFile(aProgId);
        const std::optional<std::string> line = file ? ReadFirstLine(*file) : std::nullopt;
        return line ? GuidFromString(*line) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<fs::path> FindInprocServer(REFCLSID aClsid)
{
    try {
        const std::optional<std::string> line = ReadFirstLine(ClassDirectory(aClsid) / "InprocServer32");
        if (!line || line->empty()) {
            return std::nullopt;
        }
        // Returned as recorded; CoGetClassObject checks that it is absolute and a regular file
        // before loading it.
        return fs::path(*line);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quillmark::ole
