#pragma once
// The IUnknown part every COM object of the server module shares: one interface besides
// IUnknown, a thread-safe reference count starting at one (the creator's), and its place among
// the module's live objects (LiveObject.h).

#include "Platform/Ole/Ole.h"
#include "Server/Com/LiveObject.h"

#include <string_view>

namespace wbs::com {

// The interface identifier of each interface the module's objects implement.
inline bool IsInterfaceId(REFIID anIid, const IDispatch*) noexcept { return IsEqualIID(anIid, IID_IDispatch); }
inline bool IsInterfaceId(REFIID anIid, const IClassFactory*) noexcept { return IsEqualIID(anIid, IID_IClassFactory); }
inline bool IsInterfaceId(REFIID anIid, const IEnumVARIANT*) noexcept { return IsEqualIID(anIid, IID_IEnumVARIANT); }

// The kind a listing gives an object that names none of its own, after its interface.
inline constexpr std::string_view KindOf(const IDispatch*) noexcept { return "Dispatch"; }
inline constexpr std::string_view KindOf(const IClassFactory*) noexcept { return "ClassFactory"; }
inline constexpr std::string_view KindOf(const IEnumVARIANT*) noexcept { return "Enumerator"; }

// The IDispatch an object hands out, by which a client's argument is recognised as one of the
// module's objects; none for the other interfaces. Every IDispatch object of the module is a
// DispatchObject, which relies on this.
inline constexpr const IDispatch* DispatchIdentity(const IDispatch* anObject) noexcept { return anObject; }
inline constexpr const IDispatch* DispatchIdentity(const void*) noexcept { return nullptr; }

template <class Interface>
class ModuleObject : public Interface, private LiveObject {
public:
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID anIid, void** anObject) override
    {
        if (anObject == nullptr)
            return E_POINTER;
        if (IsEqualIID(anIid, IID_IUnknown) || IsInterfaceId(anIid, static_cast<const Interface*>(nullptr))) {
            *anObject = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *anObject = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return mReferences.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG remaining = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    ModuleObject() noexcept
        : LiveObject(KindOf(static_cast<const Interface*>(nullptr)), DispatchIdentity(static_cast<Interface*>(this)))
    {}
    // aKind names the object's class in listings ("Range"); it must outlive the object.
    explicit ModuleObject(std::string_view aKind) noexcept
        : LiveObject(aKind, DispatchIdentity(static_cast<Interface*>(this)))
    {}
    virtual ~ModuleObject() = default;
};

} // namespace wbs::com
