/*
 * Builds a fresh application object per CreateInstance call, turning exceptions into HRESULTs
 * because none may cross a COM call, and passes the server lock on to the module's lifetime code.
 */
#include "Server/Module/ClassFactory.h"

#include "Server/Com/CreatingCall.h"
#include "Server/Com/DispatchObject.h"
#include "Server/Model/ApplicationObject.h"
#include "Server/Com/ModuleLifetime.h"

#include <new>

namespace wbs::module {

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* anOuter, REFIID anIid, void** anObject)
{
    if (anObject == nullptr)
        return E_POINTER;
    *anObject = nullptr;
    if (anOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    const com::CallUnderWay call("CreateInstance");
    try {
        const quillmark::ole::ComPtr<IDispatch> application = com::MakeObject<ApplicationObject>();
        // Only the reference QueryInterface adds goes to the caller; the local pointer drops its
        // own on return, also when the interface is refused.
        return application->QueryInterface(anIid, anObject);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL aLock)
{
    com::LockServer(aLock != FALSE);
    return S_OK;
}

} // namespace wbs::module
