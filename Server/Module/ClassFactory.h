#pragma once
// The class object of the application: each CreateInstance starts a new application of its own,
// as each activation of a local server would.

#include "Platform/Ole/Ole.h"

#include <atomic>

namespace wbs::module {

class ClassFactory final : public IClassFactory {
public:
    ClassFactory() noexcept;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID anIid, void** anObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* anOuter, REFIID anIid, void** anObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL aLock) override;

private:
    virtual ~ClassFactory();

    std::atomic<ULONG> mReferences{1};
};

} // namespace wbs::module
