/*
 * Implements the owning VARIANT wrapper and the conversions that fill it. Variant handles copying,
 * clearing and handing ownership in or out; OleVariant adds factories that each set one kind, and
 * its assignment operators go through them. FromVariant reduces the wider range of integer kinds
 * to VT_I4, VT_I8 or VT_R8. A resource in FValue belongs to that one object, so each path either
 * duplicates it, adds a reference or empties the source.
 */
#include "Source/ExcelUtilities/OleVariant.h"

#include "Platform/Rtl/Exception.h"

#include <climits>
#include <limits>
#include <new>

namespace {

void CopyVariant(VARIANT& aTarget, const VARIANT& aSource)
{
    // Some Windows headers declare the source without const; VariantCopy does not change it.
    const HRESULT result = VariantCopy(&aTarget, const_cast<VARIANT*>(&aSource));
    if (FAILED(result))
        throw EOleSysError("Could not copy a variant", result);
}

// The BSTR holding aText converted from the ANSI code page; null for an empty text.
quillmark::ole::UniqueBstr AnsiToBstr(const std::string& aText)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text has to leave early;
    // automation reads a null BSTR as an empty string.
    if (aText.empty())
        return {};
    if (aText.size() > static_cast<std::size_t>(INT_MAX))
        throw EVariantError("Text too long for a variant", DISP_E_OVERFLOW);
    const int byteCount = static_cast<int>(aText.size());
    // The first call has no buffer and only measures. Because the byte count is explicit, the
    // result excludes a terminator, which SysAllocStringLen adds itself, and embedded zero
    // characters are kept.
    const int charCount = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, aText.data(), byteCount, nullptr, 0);
    if (charCount <= 0)
        throw EOleSysError("Could not convert text to OleStr", HRESULT_FROM_WIN32(GetLastError()));
    quillmark::ole::UniqueBstr text(SysAllocStringLen(nullptr, static_cast<UINT>(charCount)));
    if (!text)
        throw std::bad_alloc();
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, aText.data(), byteCount, text.Get(), charCount);
    return text;
}

bool FitsInt32(long long aValue)
{
    return aValue >= std::numeric_limits<std::int32_t>::min() && aValue <= std::numeric_limits<std::int32_t>::max();
}

// VT_I4 when the value fits a 32-bit signed integer, VT_I8 otherwise.
void SetNarrowedInteger(VARIANT& aTarget, long long aValue)
{
    if (FitsInt32(aValue)) {
        aTarget.vt = VT_I4;
        aTarget.lVal = static_cast<LONG>(aValue);
    } else {
        aTarget.vt = VT_I8;
        aTarget.llVal = aValue;
    }
}

} // namespace

// VariantCopy clears its target first, so FValue must already be a valid VARIANT; the copy
// constructor ensures this by starting from VT_EMPTY.
void Variant::CopyFrom(const VARIANT& aSource) { CopyVariant(FValue, aSource); }

void Variant::ReleaseHeld() noexcept
{
    VariantClear(&FValue);
    VariantInit(&FValue); // a value VariantClear refused is let go, never freed twice
}

Variant& Variant::operator=(const Variant& anOther)
{
    if (this != &anOther) {
        // Copying into a temporary first means that a failed copy throws while this object still
        // has its old value. The move then clears the old value and takes the new one.
        Variant copy(anOther);
        *this = std::move(copy);
    }
    return *this;
}

VARIANT Variant::Detach() noexcept
{
    // The bits leave without being freed, so the caller must clear the returned VARIANT or attach
    // it to another value.
    const VARIANT value = FValue;
    VariantInit(&FValue);
    return value;
}

Variant Variant::FromInt8(std::int8_t aValue)
{
    Variant result;
    result.FValue.vt = VT_I1;
    result.FValue.cVal = static_cast<CHAR>(aValue);
    return result;
}

Variant Variant::Null()
{
    Variant result;
    result.FValue.vt = VT_NULL;
    return result;
}

Variant Variant::Attach(VARIANT& aValue) noexcept
{
    Variant result;
    result.FValue = aValue;
    // VariantInit only marks the source empty and frees nothing, which leaves result as the sole
    // owner.
    VariantInit(&aValue);
    return result;
}

Variant Variant::CopyOf(const VARIANT& aValue)
{
    Variant result;
    CopyVariant(result.FValue, aValue);
    return result;
}

OleVariant OleVariant::FromUInt32(std::uint32_t aValue)
{
    OleVariant result;
    result.FValue.vt = VT_I4;
    result.FValue.ulVal = aValue; // the same 32 bits: above 2147483647 reads as negative
    return result;
}

OleVariant OleVariant::FromBool(bool aValue)
{
    OleVariant result;
    result.FValue.vt = VT_BOOL;
    result.FValue.boolVal = aValue ? 1 : 0; // 1, not VARIANT_TRUE: what the system has always sent
    return result;
}

OleVariant OleVariant::FromSingle(float aValue) { return FromDouble(static_cast<double>(aValue)); }

OleVariant OleVariant::FromDouble(double aValue)
{
    OleVariant result;
    result.FValue.vt = VT_R8;
    result.FValue.dblVal = aValue;
    return result;
}

OleVariant OleVariant::FromString(const std::string& aValue)
{
    // The text is converted before result is touched, and the UniqueBstr holds it until Release,
    // so an exception on the way leaks nothing.
    quillmark::ole::UniqueBstr text = AnsiToBstr(aValue);
    OleVariant result;
    result.FValue.vt = VT_BSTR;
    result.FValue.bstrVal = text.Release(); // the value owns it from here
    return result;
}

OleVariant OleVariant::FromDispatch(IDispatch* aValue)
{
    OleVariant result;
    result.FValue.vt = VT_DISPATCH;
    result.FValue.pdispVal = aValue;
    // This reference is balanced by the Release that VariantClear makes when the value is
    // destroyed.
    if (aValue != nullptr)
        aValue->AddRef();
    return result;
}

OleVariant OleVariant::Null() { return OleVariant(Variant::Null()); }

OleVariant OleVariant::Attach(VARIANT& aValue) noexcept { return OleVariant(Variant::Attach(aValue)); }

OleVariant OleVariant::CopyOf(const VARIANT& aValue) { return OleVariant(Variant::CopyOf(aValue)); }

OleVariant OleVariant::FromVariant(const Variant& aValue)
{
    const VARIANT& source = aValue.Raw();
    // The referenced value is copied and converted in turn, so a reference to a VT_UI1 of 7 ends
    // as a VT_I4 of 7. A null reference falls through to the default case.
    if (source.vt == (VT_BYREF | VT_VARIANT) && source.pvarVal != nullptr)
        return FromVariant(Variant::CopyOf(*source.pvarVal));
    OleVariant result;
    switch (source.vt) {
    case VT_I1: return FromInt32(source.cVal);
    case VT_UI1: return FromInt32(source.bVal);
    case VT_UI2: return FromInt32(source.uiVal);
    // The number is kept here, not the bit pattern: 3000000000 does not fit VT_I4 and becomes
    // VT_I8, whereas FromUInt32 would send it as -1294967296.
    case VT_UI4: SetNarrowedInteger(result.FValue, source.ulVal); return result;
    case VT_I8: SetNarrowedInteger(result.FValue, source.llVal); return result;
    case VT_UI8:
        // Values above 9223372036854775807 do not fit VT_I8, so they go out as a double, which may
        // round the low digits.
        if (source.ullVal > static_cast<ULONGLONG>(std::numeric_limits<long long>::max()))
            return FromDouble(static_cast<double>(source.ullVal));
        SetNarrowedInteger(result.FValue, static_cast<long long>(source.ullVal));
        return result;
    default:
        // The standard kinds (and any other) as they are: a BSTR duplicated, an interface
        // given one more reference.
        return CopyOf(source);
    }
}

OleVariant& OleVariant::operator=(std::int32_t aValue) { return *this = FromInt32(aValue); }
OleVariant& OleVariant::operator=(std::uint32_t aValue) { return *this = FromUInt32(aValue); }
OleVariant& OleVariant::operator=(bool aValue) { return *this = FromBool(aValue); }
OleVariant& OleVariant::operator=(float aValue) { return *this = FromSingle(aValue); }
OleVariant& OleVariant::operator=(const std::string& aValue) { return *this = FromString(aValue); }
// Without this overload a string literal would pick the bool one, since the built-in
// pointer-to-bool conversion ranks ahead of building a std::string. A null pointer is sent as
// empty text.
OleVariant& OleVariant::operator=(const char* aValue)
{
    return *this = FromString(aValue == nullptr ? std::string() : std::string(aValue));
}
