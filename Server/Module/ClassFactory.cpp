#include "Server/Module/ClassFactory.h"

#include "Server/Dispatch/DispatchObject.h"
#include "Server/Model/ApplicationObject.h"
#include "Server/Module/ModuleLifetime.h"

#include <new>

namespace wbs::module {

ClassFactory::ClassFactory() noexcept
{
    ObjectCreated();
}

ClassFactory::~ClassFactory()
{
    ObjectDestroyed();
}

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID anIid, void** anObject)
{
    if (anObject == nullptr)
        return E_POINTER;
    if (IsEqualIID(anIid, IID_IUnknown) || IsEqualIID(anIid, IID_IClassFactory)) {
        *anObject = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *anObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef()
{
    return mReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG STDMETHODCALLTYPE ClassFactory::Release()
{
    const ULONG remaining = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* anOuter, REFIID anIid, void** anObject)
{
    if (anObject == nullptr)
        return E_POINTER;
    *anObject = nullptr;
    if (anOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    try {
        const quillmark::ole::ComPtr<IDispatch> application = dispatch::MakeObject<ApplicationObject>();
        return application->QueryInterface(anIid, anObject);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL aLock)
{
    module::LockServer(aLock != FALSE);
    return S_OK;
}

} // namespace wbs::module
