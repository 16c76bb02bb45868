#pragma once
// The IUnknown part every COM object of the tests shares: a reference count that starts at one
// (the creator's) and deletes the object when it reaches zero, QueryInterface for IUnknown and
// the object's interface, and a count of the live objects. Test programs and the test server
// modules alike build their objects on it:
//
//   class TCounter final : public quillmark::test::TestDispatchObject {
//       HRESULT STDMETHODCALLTYPE Invoke(...) override { ... }
//   };
//   ComPtr<IDispatch> counter;
//   counter.Attach(new TCounter); // the creator's reference
//
// The live count is one per module (a test server module keeps its own, never shared with the
// program that loads it), so a module's DllCanUnloadNow can answer from it and a test can show
// that nothing was leaked.

#include "Platform/Ole/Ole.h"

#include <atomic>
#include <utility>

namespace quillmark::test {

#if defined(__GNUC__) && !defined(_WIN32) // a Windows module keeps its own copy anyway
// Hidden: neither exported nor unified with another module's copy of the count.
#define QUILLMARK_MODULE_LOCAL __attribute__((visibility("hidden")))
#else
#define QUILLMARK_MODULE_LOCAL
#endif

// The objects built on TestComObject that are alive in this module.
QUILLMARK_MODULE_LOCAL inline std::atomic<long>& LiveTestComObjectCount() noexcept
{
    static std::atomic<long> count{0};
    return count;
}
inline long LiveTestComObjects() noexcept { return LiveTestComObjectCount().load(); }

// The interface identifier of each interface a test object may implement.
inline bool IsInterfaceId(REFIID anIid, const IUnknown*) noexcept { return IsEqualIID(anIid, IID_IUnknown); }
inline bool IsInterfaceId(REFIID anIid, const IDispatch*) noexcept { return IsEqualIID(anIid, IID_IDispatch); }
inline bool IsInterfaceId(REFIID anIid, const IClassFactory*) noexcept { return IsEqualIID(anIid, IID_IClassFactory); }

template <class Interface>
class TestComObject : public Interface {
public:
    TestComObject(const TestComObject&) = delete;
    TestComObject& operator=(const TestComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID anIid, void** anObject) override
    {
        if (anObject == nullptr)
            return E_POINTER;
        if (!Offers(anIid)) {
            *anObject = nullptr;
            return E_NOINTERFACE;
        }
        *anObject = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return FReferences.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG remaining = FReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    // The references held now, for tests of who adds and who releases them.
    ULONG RefCount() const noexcept { return FReferences.load(); }

protected:
    // anInitialReferences: one, the creator's; an object that tests of reference holders
    // hand out raw may start with none.
    explicit TestComObject(ULONG anInitialReferences = 1) noexcept : FReferences(anInitialReferences)
    {
        ++LiveTestComObjectCount();
    }
    virtual ~TestComObject() { --LiveTestComObjectCount(); }

    // Which interfaces QueryInterface hands out: IUnknown and Interface, unless a derived
    // object narrows or widens that.
    virtual bool Offers(REFIID anIid) const noexcept
    {
        return IsEqualIID(anIid, IID_IUnknown) || IsInterfaceId(anIid, static_cast<const Interface*>(nullptr));
    }

private:
    std::atomic<ULONG> FReferences;
};

// A test IDispatch with no type information and no names: only Invoke is its own.
class TestDispatchObject : public TestComObject<IDispatch> {
public:
    using TestComObject::TestComObject;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        if (pctinfo == nullptr)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo != nullptr)
            *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
};

// A new Object handed out as anIid, as DllGetClassObject and CreateInstance do: the caller gets
// the one reference, or nothing (and the object goes) when it does not offer anIid.
template <class Object, class... Arguments>
HRESULT HandOutNew(REFIID anIid, void** anObject, Arguments&&... someArguments)
{
    if (anObject == nullptr)
        return E_POINTER;
    IUnknown* object = new Object(std::forward<Arguments>(someArguments)...);
    const HRESULT answer = object->QueryInterface(anIid, anObject);
    object->Release();
    return answer;
}

} // namespace quillmark::test
