/*
 * Creates objects through the inner factory and hands out a FaultingDispatch in front of each.
 * Live factories and locks are counted in the ledger, because DllCanUnloadNow must refuse while
 * either count is not zero.
 */
#include "tests/Faults/Module/FaultingClassFactory.h"

#include "tests/Faults/Module/FaultLedger.h"
#include "tests/Faults/Module/FaultingDispatch.h"

namespace quillmark::faults {

IClassFactory* FaultingClassFactory::Wrap(IClassFactory& anInner) { return new FaultingClassFactory(anInner); }

FaultingClassFactory::FaultingClassFactory(IClassFactory& anInner) : FInner(&anInner)
{
    FaultLedger::Instance().FactoryCreated();
}

FaultingClassFactory::~FaultingClassFactory() { FaultLedger::Instance().FactoryDestroyed(); }

HRESULT FaultingClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // The inner factory is asked for IDispatch whatever riid says, since that is what can be
    // wrapped; riid is then put to the wrapper, so the caller does not get the server's own
    // pointer.
    quillmark::ole::ComPtr<IDispatch> inner;
    const HRESULT created = FInner->CreateInstance(nullptr, IID_IDispatch, inner.ReleaseAndGetVoidAddressOf());
    if (FAILED(created)) {
        return created;
    }
    if (!inner) {
        return E_UNEXPECTED;
    }
    quillmark::ole::ComPtr<IDispatch> wrapper;
    // Wrap returns an owned reference, which Attach takes without adding one. If the
    // QueryInterface below fails, the wrapper goes with this pointer.
    wrapper.Attach(FaultingDispatch::Wrap(*inner.Get()));
    FaultLedger::Instance().InstanceCreated();
    return wrapper->QueryInterface(riid, ppvObject);
}

HRESULT FaultingClassFactory::LockServer(BOOL fLock)
{
    FaultLedger::Instance().Lock(fLock != FALSE);
    return FInner->LockServer(fLock);
}

} // namespace quillmark::faults
