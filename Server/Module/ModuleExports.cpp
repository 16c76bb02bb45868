// The four entry points of the server module; with WorkbookServerLiveObjects (in a file of its
// own) the linker exports nothing else.

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "Server/Com/CreatingCall.h"
#include "Server/Com/ModuleLifetime.h"
#include "Server/Module/ClassFactory.h"
#include "Server/Module/ServerIdentity.h"

#include <dlfcn.h>
#include <new>

namespace {

// The path this module was loaded from, as the registry records it.
const char* ModulePath()
{
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    return info.dli_fname;
}

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID aClassId, REFIID anIid, LPVOID* anObject)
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

extern "C" HRESULT DllCanUnloadNow()
{
    return wbs::com::CanUnload() ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    const char* path = ModulePath();
    if (path == nullptr)
        return SELFREG_E_CLASS;
    return quillmark::ole::RegisterInprocServer(wbs::module::kApplicationClassId, wbs::module::kApplicationProgId, path);
}

extern "C" HRESULT DllUnregisterServer()
{
    return quillmark::ole::UnregisterInprocServer(wbs::module::kApplicationClassId, wbs::module::kApplicationProgId);
}
