// The class factory the wrapper hands out: each object the inner factory makes is wrapped,
// and its creation noted so a report can tell which calls belong to which top object.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

namespace quillmark::faults {

class FaultingClassFactory final : public quillmark::test::TestComObject<IClassFactory> {
public:
    // A factory holding a reference on anInner, handed out with one reference.
    static IClassFactory* Wrap(IClassFactory& anInner);

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

private:
    explicit FaultingClassFactory(IClassFactory& anInner);
    ~FaultingClassFactory() override;

    quillmark::ole::ComPtr<IClassFactory> FInner;
};

} // namespace quillmark::faults
