// In-process activation: the class registry gives the module, the module's
// DllGetClassObject gives the class factory, the factory makes the object.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/ComPtr.h"
#include "Platform/Ole/Internal/Apartment.h"
#include "Platform/Ole/Internal/ModuleTable.h"
#include "Platform/Ole/Internal/Utf16.h"

namespace {

// The registry names a module by its absolute path, and only a regular file (or a link to one)
// is loaded: a relative name would be searched for by the loader in the library path, and a
// FIFO would block it. A module file that is gone is told apart, as COM does.
HRESULT CheckModuleFile(const std::filesystem::path& aModule)
{
    struct stat status {};
    if (!aModule.is_absolute()) {
        return REGDB_E_CLASSNOTREG;
    }
    if (stat(aModule.c_str(), &status) != 0) {
        return errno == ENOENT ? CO_E_DLLNOTFOUND : REGDB_E_CLASSNOTREG;
    }
    return S_ISREG(status.st_mode) ? S_OK : REGDB_E_CLASSNOTREG;
}

} // namespace

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
    if (lpszProgID == nullptr || lpclsid == nullptr) {
        return E_INVALIDARG;
    }
    *lpclsid = CLSID_NULL;
    const std::optional<std::string> progId = quillmark::ole::detail::Utf16ToUtf8(lpszProgID);
    if (!progId) {
        return CO_E_CLASSSTRING;
    }
    const std::optional<CLSID> clsid = quillmark::ole::FindProgId(*progId);
    if (!clsid) {
        return CO_E_CLASSSTRING;
    }
    *lpclsid = *clsid;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    if (!quillmark::ole::detail::IsApartmentInitialised()) {
        return CO_E_NOTINITIALIZED;
    }
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG; // only in-process servers exist on this platform
    }
    const std::optional<std::filesystem::path> module = quillmark::ole::FindInprocServer(rclsid);
    if (!module) {
        return REGDB_E_CLASSNOTREG;
    }
    if (const HRESULT checked = CheckModuleFile(*module); FAILED(checked)) {
        return checked;
    }
    const HRESULT result = quillmark::ole::detail::GetClassObjectFromModule(*module, rclsid, riid, ppv);
    if (FAILED(result)) {
        *ppv = nullptr;
    } else if (*ppv == nullptr) {
        return E_NOINTERFACE; // a module claiming success without an object
    }
    return result;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER; // as documented; CoGetClassObject answers E_INVALIDARG
    }
    *ppv = nullptr;
    quillmark::ole::ComPtr<IClassFactory> factory;
    const HRESULT found =
        CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
    if (FAILED(found)) {
        return found;
    }
    const HRESULT created = factory->CreateInstance(pUnkOuter, riid, ppv);
    if (FAILED(created)) {
        *ppv = nullptr; // whatever a failing factory left there is not the caller's
    } else if (*ppv == nullptr) {
        return E_NOINTERFACE;
    }
    return created;
}
