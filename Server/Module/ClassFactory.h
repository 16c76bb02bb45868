#pragma once
// The class object of the application: each CreateInstance starts a new application of its own,
// as each activation of a local server would.

#include "Platform/Ole/Ole.h"
#include "Server/Com/ModuleObject.h"

namespace wbs::module {

class ClassFactory final : public com::ModuleObject<IClassFactory> {
public:
    ClassFactory() noexcept = default;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* anOuter, REFIID anIid, void** anObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL aLock) override;

private:
    ~ClassFactory() override = default;
};

} // namespace wbs::module
