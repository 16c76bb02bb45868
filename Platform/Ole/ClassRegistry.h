// The class registry of this platform: files under the prefix directory.
//   registry/progid/<ProgID>               the CLSID, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
//   registry/clsid/<{CLSID}>/InprocServer32  the absolute path of the server module
// Server modules call these from DllRegisterServer and DllUnregisterServer.
#pragma once

#ifndef _WIN32

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

// QUILLMARK_PREFIX when set, else ~/.quillmark; always absolute.
std::filesystem::path PrefixDirectory();

// Records the module (made absolute) for the class, and the ProgID (may be null) for the class.
// E_INVALIDARG for a missing module path or a ProgID that is not a plain name;
// SELFREG_E_CLASS when the files cannot be written. Each file is replaced atomically.
HRESULT RegisterInprocServer(REFCLSID aClsid, const char* aProgId, const char* aModulePath);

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

}  // namespace quillmark::ole

#endif
