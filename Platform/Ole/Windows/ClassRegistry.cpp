// The class registry on Windows: the system's own, under HKEY_CLASSES_ROOT, where COM looks a
// ProgID and a class up. (Wine's COM reads no per-user HKCU\Software\Classes, so that is not
// an alternative there.)
#include "Platform/Ole/ClassRegistry.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace quillmark::ole {

namespace fs = std::filesystem;

namespace {

// The registry's limit for one key name. IsPlainName holds it against the UTF-8 byte count, so
// names with non-ASCII characters reach it sooner.
constexpr std::size_t kMaxProgIdLength = 255;
// Two braces, 32 hex digits and four hyphens, without the terminating NUL.
constexpr std::size_t kGuidTextLength = 38;

// A ProgID is one key name: no separators, no control characters.
bool IsPlainName(std::string_view aName)
{
    // ProgIDs become registry paths that UnregisterInprocServer deletes as a tree, so an empty
    // name, which would mean HKEY_CLASSES_ROOT itself, must not pass.
    if (aName.empty() || aName.size() > kMaxProgIdLength || aName == "." || aName == "..") {
        return false;
    }
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // count as control characters.
    return std::none_of(aName.begin(), aName.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

std::wstring Widen(std::string_view aText)
{
    if (aText.empty()) {
        return {};
    }
    // An explicit length is passed because a string_view need not end in a NUL; the size returned
    // then counts no NUL either.
    const int length = static_cast<int>(aText.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, aText.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) {
        MultiByteToWideChar(CP_UTF8, 0, aText.data(), length, wide.data(), needed);
    }
    return wide;
}

std::wstring WideGuid(REFGUID aGuid)
{
    wchar_t text[kGuidTextLength + 1] = {};
    StringFromGUID2(aGuid, text, static_cast<int>(kGuidTextLength + 1));
    return text;
}

// The path is relative to HKEY_CLASSES_ROOT, which Create, Open and DeleteTree all start from.
std::wstring ClassKey(REFCLSID aClsid) { return L"CLSID\\" + WideGuid(aClsid); }

// One key under HKEY_CLASSES_ROOT, closed when the holder goes.
class TRegistryKey {
public:
    TRegistryKey() = default;
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;
    ~TRegistryKey()
    {
        if (FKey != nullptr) {
            RegCloseKey(FKey);
        }
    }

    // Opens the key if it exists and otherwise creates it with any missing parents, so a nested
    // path needs one call. Call Create or Open once per holder: each stores into FKey without
    // closing an earlier key.
    bool Create(const std::wstring& aPath)
    {
        return RegCreateKeyExW(HKEY_CLASSES_ROOT, aPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                               nullptr, &FKey, nullptr) == ERROR_SUCCESS;
    }
    bool Open(const std::wstring& aPath)
    {
        return RegOpenKeyExW(HKEY_CLASSES_ROOT, aPath.c_str(), 0, KEY_READ, &FKey) == ERROR_SUCCESS;
    }
    // aName null: the key's default value.
    bool SetText(const wchar_t* aName, const std::wstring& aValue)
    {
        // REG_SZ data is sized in bytes and includes the terminating NUL: "Apartment" is 9
        // characters, so (9 + 1) * 2 = 20 bytes.
        const DWORD bytes = static_cast<DWORD>((aValue.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(FKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()), bytes) ==
               ERROR_SUCCESS;
    }
    // Reads the default value in two queries, first type and size, then the data. A value that is
    // missing or not text gives nothing; REG_EXPAND_SZ text comes back with its variables
    // unexpanded.
    std::optional<std::wstring> DefaultText() const
    {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(FKey, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        // Registry text may be stored without its NUL, so one zeroed element is added: 20 bytes
        // give 11 elements.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        if (RegQueryValueExW(FKey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        // Built up to the first NUL, which drops the stored terminator and the padding.
        return std::wstring(buffer.data());
    }

private:
    HKEY FKey = nullptr;
};

bool WriteDefault(const std::wstring& aPath, const std::wstring& aValue)
{
    TRegistryKey key;
    return key.Create(aPath) && key.SetText(nullptr, aValue);
}

std::optional<std::wstring> ReadDefault(const std::wstring& aPath)
{
    TRegistryKey key;
    return key.Open(aPath) ? key.DefaultText() : std::nullopt;
}

// The key with everything below it; deleting what is not there counts as done.
bool DeleteTree(const std::wstring& aPath)
{
    // With a subkey given, RegDeleteTreeW removes that key as well as its contents.
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, aPath.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

} // namespace

HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const char* aModulePath)
{
    if (aModulePath == nullptr || *aModulePath == '\0') {
        return E_INVALIDARG;
    }
    // The char8_t cast makes the path read as UTF-8; a plain char path would be read in the
    // process's ANSI code page.
    return RegisterInprocServer(aClsid, aProgId, fs::path(reinterpret_cast<const char8_t*>(aModulePath)));
}

// Writes the class's server entry first and the link from the ProgID to the class last, so this
// call links the name only once the class entry is written.
HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const fs::path& aModule)
{
    if (aModule.empty() || (aProgId != nullptr && !IsPlainName(aProgId))) {
        return E_INVALIDARG;
    }
    std::error_code error;
    // COM loads the module from processes with other current directories, so a relative path would
    // not lead back to it. The file need not exist.
    const fs::path module = fs::absolute(aModule, error).lexically_normal();
    if (error) {
        return E_INVALIDARG;
    }
    const std::wstring classKey = ClassKey(aClsid);
    TRegistryKey server;
    if (!server.Create(classKey + L"\\InprocServer32") || !server.SetText(nullptr, module.wstring()) ||
        !server.SetText(L"ThreadingModel", L"Apartment")) {
        return SELFREG_E_CLASS;
    }
    if (aProgId != nullptr) {
        const std::wstring progId = Widen(aProgId);
        if (!WriteDefault(classKey + L"\\ProgID", progId) || !WriteDefault(progId + L"\\CLSID", WideGuid(aClsid))) {
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

HRESULT UnregisterInprocServer(REFCLSID aClsid, const char* aProgId)
{
    if (aProgId != nullptr && !IsPlainName(aProgId)) {
        return E_INVALIDARG;
    }
    // A class that is not registered counts as deleted, so unregistering twice still succeeds.
    if (!DeleteTree(ClassKey(aClsid))) {
        return SELFREG_E_CLASS;
    }
    if (aProgId == nullptr) {
        return S_OK;
    }
    // Another class may have taken the ProgID since; its entry stays.
    const std::wstring progId = Widen(aProgId);
    const std::optional<std::wstring> registered = ReadDefault(progId + L"\\CLSID");
    // Compared without regard to case, since the hex digits of a GUID may have been written in
    // either.
    if (registered && _wcsicmp(registered->c_str(), WideGuid(aClsid).c_str()) == 0 && !DeleteTree(progId)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

std::optional<CLSID> FindProgId(std::string_view aProgId)
{
    if (!IsPlainName(aProgId)) {
        return std::nullopt;
    }
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(Widen(aProgId).c_str(), &clsid))) {
        return std::nullopt;
    }
    return clsid;
}

// Returns the path as registered, without checking that the file exists.
std::optional<fs::path> FindInprocServer(REFCLSID aClsid)
{
    const std::optional<std::wstring> module = ReadDefault(ClassKey(aClsid) + L"\\InprocServer32");
    if (!module || module->empty()) {
        return std::nullopt;
    }
    return fs::path(*module);
}

fs::path ModuleFileOf(const void* anAddress)
{
    HMODULE module = nullptr;
    // The flags make the argument an address inside the module rather than a name, and leave the
    // reference count alone, so no FreeLibrary is due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(anAddress), &module)) {
        return {};
    }
    // The name may be longer than MAX_PATH: grow until it fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::vector<wchar_t> buffer(size, L'\0');
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        // A truncated name returns length equal to size, so only a smaller length proves that it
        // fitted; otherwise the next round doubles the buffer, from 260 to 520 and on.
        if (length < size) {
            return fs::path(std::wstring(buffer.data(), length));
        }
    }
    return {};
}

std::string GuidToString(REFGUID aGuid)
{
    const std::wstring wide = WideGuid(aGuid);
    return std::string(wide.begin(), wide.end()); // hex digits, braces and hyphens only
}

std::optional<GUID> GuidFromString(std::string_view aText)
{
    // Only the braced 38-character form is accepted; anything else is refused before it is widened
    // and parsed.
    if (aText.size() != kGuidTextLength || aText.front() != '{' || aText.back() != '}') {
        return std::nullopt;
    }
    IID guid{};
    if (FAILED(IIDFromString(Widen(aText).c_str(), &guid))) {
        return std::nullopt;
    }
    return guid;
}

} // namespace quillmark::ole
