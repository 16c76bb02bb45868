// The four entry points of the server module; with WorkbookServerLiveObjects (in a file of its
// own) the linker exports nothing else (exports.map on POSIX systems, WorkbookServer.def on
// Windows). On Windows DllRegisterServer writes the class under HKEY_CLASSES_ROOT, where
// regsvr32 and COM itself expect it.

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "Server/Com/CreatingCall.h"
#include "Server/Com/ModuleLifetime.h"
#include "Server/Module/ClassFactory.h"
#include "Server/Module/ServerIdentity.h"

#include <filesystem>
#include <new>

namespace {

// Where this module's own path is found: any object of the module.
const int gAnchor = 0;

} // namespace

STDAPI DllGetClassObject(REFCLSID aClassId, REFIID anIid, LPVOID* anObject)
{
    if (anObject == nullptr)
        return E_POINTER;
    *anObject = nullptr;
    if (!IsEqualCLSID(aClassId, wbs::module::kApplicationClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    const wbs::com::CallUnderWay call("DllGetClassObject");
    wbs::module::ClassFactory* factory = new (std::nothrow) wbs::module::ClassFactory();
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT answer = factory->QueryInterface(anIid, anObject);
    factory->Release(); // the caller's reference, if any, keeps it
    return answer;
}

STDAPI DllCanUnloadNow() { return wbs::com::CanUnload() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer()
{
    const std::filesystem::path path = quillmark::ole::ModuleFileOf(&gAnchor);
    if (path.empty())
        return SELFREG_E_CLASS;
    return quillmark::ole::RegisterInprocServer(wbs::module::kApplicationClassId, wbs::module::kApplicationProgId,
                                                path);
}

STDAPI DllUnregisterServer()
{
    return quillmark::ole::UnregisterInprocServer(wbs::module::kApplicationClassId, wbs::module::kApplicationProgId);
}
