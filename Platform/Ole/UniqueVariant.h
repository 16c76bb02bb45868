// Sole owner of one VARIANT: cleared (BSTR freed, interface released) when the holder goes.
#pragma once

#include <utility>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

class UniqueVariant {
public:
    UniqueVariant() noexcept { VariantInit(&FValue); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    UniqueVariant(UniqueVariant&& anOther) noexcept : FValue(anOther.FValue) { VariantInit(&anOther.FValue); }
    UniqueVariant& operator=(UniqueVariant&& anOther) noexcept
    {
        if (this != &anOther) {
            Clear();
            FValue = anOther.FValue;
            VariantInit(&anOther.FValue);
        }
        return *this;
    }
    ~UniqueVariant() { Clear(); }

    VARIANT* Get() noexcept { return &FValue; }
    const VARIANT* Get() const noexcept { return &FValue; }
    VARIANT* operator->() noexcept { return &FValue; }
    const VARIANT* operator->() const noexcept { return &FValue; }
    // For out parameters (an Invoke result): clears the held value first.
    VARIANT* ReleaseAndGetAddressOf() noexcept
    {
        Clear();
        return &FValue;
    }
    // Gives the value and what it owns to the caller; this holder becomes empty.
    [[nodiscard]] VARIANT Release() noexcept
    {
        VARIANT value = FValue;
        VariantInit(&FValue);
        return value;
    }
    void Clear() noexcept
    {
        VariantClear(&FValue);
        VariantInit(&FValue); // even a value VariantClear refused is let go, never freed twice
    }

private:
    VARIANT FValue;
};

} // namespace quillmark::ole
