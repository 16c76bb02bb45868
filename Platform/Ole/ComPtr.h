// A counted interface pointer: holds one reference and releases it when it goes.
#pragma once

#include <type_traits>
#include <utility>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {} // NOLINT: null converts implicitly, as for raw pointers
    ComPtr(T* anInterface) noexcept : FPtr(anInterface) { AddRefHeld(); } // NOLINT
    ComPtr(const ComPtr& anOther) noexcept : FPtr(anOther.FPtr) { AddRefHeld(); }
    ComPtr(ComPtr&& anOther) noexcept : FPtr(std::exchange(anOther.FPtr, nullptr)) {}
    // From a pointer to a derived interface (an IDispatch held as IUnknown).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& anOther) noexcept : FPtr(anOther.Get())
    { // NOLINT: widening is implicit
        AddRefHeld();
    }
    ~ComPtr() { ReleaseHeld(); }

    ComPtr& operator=(T* anInterface) noexcept
    {
        if (FPtr != anInterface) {
            ComPtr(anInterface).Swap(*this);
        }
        return *this;
    }
    ComPtr& operator=(const ComPtr& anOther) noexcept { return *this = anOther.FPtr; }
    ComPtr& operator=(ComPtr&& anOther) noexcept
    {
        ComPtr(std::move(anOther)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    T* Get() const noexcept { return FPtr; }
    T* operator->() const noexcept { return FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    // For out parameters: the pointer must be empty (or its reference is lost).
    T** GetAddressOf() noexcept { return &FPtr; }
    T** ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &FPtr;
    }
    // The address as the void** of QueryInterface and CoCreateInstance.
    void** ReleaseAndGetVoidAddressOf() noexcept
    {
        Reset();
        return reinterpret_cast<void**>(&FPtr);
    }

    void Reset() noexcept { ReleaseHeld(); }
    // Takes over a reference the caller already owns.
    void Attach(T* anInterface) noexcept
    {
        ReleaseHeld();
        FPtr = anInterface;
    }
    // Gives the reference to the caller.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(FPtr, nullptr); }
    void Swap(ComPtr& anOther) noexcept { std::swap(FPtr, anOther.FPtr); }

    template <class U>
    HRESULT QueryInterface(REFIID anIid, ComPtr<U>& aTarget) const noexcept
    {
        if (FPtr == nullptr) {
            aTarget.Reset();
            return E_POINTER;
        }
        return FPtr->QueryInterface(anIid, aTarget.ReleaseAndGetVoidAddressOf());
    }
    template <class U>
    HRESULT As(REFIID anIid, ComPtr<U>* aTarget) const noexcept
    {
        return aTarget == nullptr ? E_POINTER : QueryInterface(anIid, *aTarget);
    }

    friend bool operator==(const ComPtr& aLeft, const ComPtr& aRight) noexcept { return aLeft.FPtr == aRight.FPtr; }
    friend bool operator==(const ComPtr& aLeft, std::nullptr_t) noexcept { return aLeft.FPtr == nullptr; }

private:
    void AddRefHeld() const noexcept
    {
        if (FPtr != nullptr) {
            FPtr->AddRef();
        }
    }
    void ReleaseHeld() noexcept
    {
        if (T* held = std::exchange(FPtr, nullptr)) {
            held->Release();
        }
    }

    T* FPtr = nullptr;
};

} // namespace quillmark::ole
