#pragma once

// The automation value types. Variant owns one VARIANT (cleared on destruction, duplicated on
// copy); OleVariant is the same value, created by the conversions the client sends to servers.
// Both have exactly the layout of a VARIANT, so an array of them is an argument array of Invoke.

#include "Platform/Ole/Ole.h"

#include <cstdint>
#include <string>
#include <utility>

// Kinds whose whole value sits in the VARIANT itself: nothing to free or duplicate, so copying
// and clearing them need no call into the platform (the invoke core's hot path).
constexpr bool HoldsNoResource(VARTYPE aType) noexcept
{
    switch (aType) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

class Variant {
public:
    Variant() noexcept : FValue{} {}
    Variant(const Variant& anOther) : FValue{}
    {
        if (HoldsNoResource(anOther.FValue.vt))
            FValue = anOther.FValue;
        else
            CopyFrom(anOther.FValue);
    }
    Variant(Variant&& anOther) noexcept : FValue(anOther.FValue) { anOther.FValue.vt = VT_EMPTY; }
    Variant& operator=(const Variant& anOther);
    Variant& operator=(Variant&& anOther) noexcept
    {
        if (this != &anOther) {
            Clear();
            FValue = anOther.FValue;
            anOther.FValue.vt = VT_EMPTY;
        }
        return *this;
    }
    ~Variant() { Clear(); }

    // VT_I1 with the value: the expected values of the test case.
    static Variant FromInt8(std::int8_t aValue);
    // VT_NULL: the value argument that a call with an argument list does not send.
    static Variant Null();
    // Takes over aValue (the caller's VARIANT is left VT_EMPTY).
    static Variant Attach(VARIANT& aValue) noexcept;
    // A copy of aValue (VariantCopy); raises EOleSysError when the copy fails.
    static Variant CopyOf(const VARIANT& aValue);

    VARTYPE Type() const noexcept { return FValue.vt; }
    bool IsEmpty() const noexcept { return FValue.vt == VT_EMPTY; }
    const VARIANT& Raw() const noexcept { return FValue; }
    // For out parameters: the caller must keep the VARIANT valid (cleared, or owned).
    VARIANT* Ptr() noexcept { return &FValue; }

    // Frees what the value holds; the value becomes VT_EMPTY.
    void Clear() noexcept
    {
        if (!HoldsNoResource(FValue.vt))
            ReleaseHeld();
        FValue.vt = VT_EMPTY;
    }
    // Hands the VARIANT over to the caller; the value becomes VT_EMPTY.
    VARIANT Detach() noexcept;

protected:
    VARIANT FValue;

private:
    void CopyFrom(const VARIANT& aSource);
    void ReleaseHeld() noexcept;
};

class OleVariant : public Variant {
public:
    OleVariant() noexcept = default;

    // The conversions into a value. An 8-bit literal goes through FromInt32: the 8-bit kind
    // is not kept (Variant::FromInt8 is the one that makes VT_I1).
    static OleVariant FromInt32(std::int32_t aValue) noexcept // VT_I4
    {
        OleVariant result;
        result.FValue.vt = VT_I4;
        result.FValue.lVal = aValue;
        return result;
    }
    static OleVariant FromUInt32(std::uint32_t aValue);      // VT_I4 holding the same 32 bits
    static OleVariant FromBool(bool aValue);                 // VT_BOOL 1 or 0 (not VARIANT_TRUE)
    static OleVariant FromSingle(float aValue);              // VT_R8, the exact value of the single
    static OleVariant FromDouble(double aValue);             // VT_R8
    static OleVariant FromString(const std::string& aValue); // VT_BSTR from the ANSI code page
    static OleVariant FromDispatch(IDispatch* aValue);       // VT_DISPATCH, one more reference
    static OleVariant Null();                                // VT_NULL
    static OleVariant Attach(VARIANT& aValue) noexcept;
    static OleVariant CopyOf(const VARIANT& aValue);

    // A Variant as it is sent: kinds 0 to 14 copied, the small integer kinds widened to VT_I4,
    // the 64-bit and unsigned 32-bit kinds narrowed to VT_I4 when they fit, a VT_BYREF
    // VT_VARIANT replaced by what it refers to.
    static OleVariant FromVariant(const Variant& aValue);

    OleVariant& operator=(std::int32_t aValue);
    OleVariant& operator=(std::uint32_t aValue);
    OleVariant& operator=(bool aValue);
    OleVariant& operator=(float aValue);
    OleVariant& operator=(const std::string& aValue);
    OleVariant& operator=(const char* aValue);

private:
    explicit OleVariant(Variant&& aValue) noexcept : Variant(std::move(aValue)) {}
};

static_assert(sizeof(Variant) == sizeof(VARIANT));
static_assert(sizeof(OleVariant) == sizeof(VARIANT));
