// The server modules loaded by activation (ServerModules.h asks them what they still hold). A
// module stays loaded until the last CoUninitialize of the process (or CoFreeUnusedLibraries)
// finds it unused; one that exports no DllCanUnloadNow never says so and stays loaded for the
// life of the process.
#pragma once

#include <filesystem>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole::detail {

// Loads the module (once) and asks its DllGetClassObject for the class object.
// CO_E_DLLNOTFOUND when the module cannot be loaded, CO_E_ERRORINDLL when it
// exports no DllGetClassObject; otherwise what DllGetClassObject answers.
HRESULT GetClassObjectFromModule(const std::filesystem::path& aModule, REFCLSID aClsid, REFIID anIid, void** anObject);

// Unloads every module whose DllCanUnloadNow answers S_OK. A module that still
// has live objects, or cannot tell, stays loaded: unloading it would leave them
// without code.
void UnloadUnusedModules();

} // namespace quillmark::ole::detail
