// The class registry, as server modules write it from DllRegisterServer and DllUnregisterServer.
// On POSIX systems it is files under the prefix directory:
//   registry/progid/<ProgID>               the CLSID, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
//   registry/clsid/<{CLSID}>/InprocServer32  the absolute path of the server module
// On Windows it is the system's, under HKEY_CLASSES_ROOT (<ProgID>\CLSID and
// CLSID\<{CLSID}>\InprocServer32 with ThreadingModel "Apartment"), which COM itself reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

#ifndef _WIN32
// QUILLMARK_PREFIX when set, else ~/.quillmark; always absolute.
std::filesystem::path PrefixDirectory();
#endif

// Records the module (made absolute) for the class, and the ProgID (may be null) for the class.
// E_INVALIDARG for a missing module path or a ProgID that is not a plain name;
// SELFREG_E_CLASS when the entries cannot be written. On POSIX each file is replaced
// atomically. On Windows the narrow path is UTF-8.
HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const char* aModulePath);
HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const std::filesystem::path& aModule);

// The file of the loaded module (program or shared library) that holds anAddress; empty when
// the system cannot say. What a module's DllRegisterServer records as its own path.
std::filesystem::path ModuleFileOf(const void* anAddress);

// Removes the class's entry, and the ProgID (may be null) when it names this class.
// S_OK also when nothing was registered; SELFREG_E_CLASS when a file cannot be removed.
HRESULT UnregisterInprocServer(REFCLSID aClsid, const char* aProgId);

// Removes every class registered with aModule (made absolute) as its module, and the ProgIDs
// naming those classes: what a module's DllUnregisterServer would remove, for a module whose
// file is gone. aRemoved counts the classes removed. S_OK when any was, S_FALSE when none named
// the module, SELFREG_E_CLASS when an entry cannot be removed.
HRESULT UnregisterModule(const std::filesystem::path& aModule, std::size_t& aRemoved);

// What activation reads: the CLSID of a ProgID (matched without regard to case, as
// Windows does), and the module registered for a class.
std::optional<CLSID> FindProgId(std::string_view aProgId);
std::optional<std::filesystem::path> FindInprocServer(REFCLSID aClsid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidToString(REFGUID aGuid);
std::optional<GUID> GuidFromString(std::string_view aText);

} // namespace quillmark::ole
