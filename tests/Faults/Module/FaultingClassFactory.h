// The class factory the wrapper hands out: each object the inner factory makes is wrapped,
// and its creation noted so a report can tell which calls belong to which top object.
#pragma once

#include "Platform/Ole/Ole.h"

namespace quillmark::faults {

class FaultingClassFactory final : public IClassFactory {
public:
    // A factory holding a reference on anInner, handed out with one reference.
    static IClassFactory* Wrap(IClassFactory& anInner);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

    FaultingClassFactory(const FaultingClassFactory&) = delete;
    FaultingClassFactory& operator=(const FaultingClassFactory&) = delete;

private:
    explicit FaultingClassFactory(IClassFactory& anInner);
    ~FaultingClassFactory();

    quillmark::ole::ComPtr<IClassFactory> FInner;
    ULONG FReferences = 1;
};

} // namespace quillmark::faults
