#pragma once
// Values of every kind built field by field in a VARIANT, so a test, benchmark or fuzz target
// depends on no conversion of the code it drives (the client's or the server's):
//
//   const RawVariant cell = RawVariant::R8(10.0);
//   object->Invoke(..., &params with cell.Raw() ...);
//   OleVariant sent = RawVariant::Text("Sheet1"); // any holder with a static Attach(VARIANT&)
//
// A RawVariant owns what it holds (a BSTR, a reference): copying duplicates it (VariantCopy),
// destruction clears it (VariantClear).

#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quillmark::test {

class RawVariant {
public:
    static RawVariant Empty() { return RawVariant(); }
    static RawVariant Null() { return Of(VT_NULL); }
    // Only the kind, the value field zero.
    static RawVariant Of(VARTYPE aType)
    {
        return Built(aType, [](VARIANT&) {});
    }
    static RawVariant I1(std::int8_t aValue)
    {
        return Built(VT_I1, [&](VARIANT& v) { v.cVal = static_cast<CHAR>(aValue); });
    }
    static RawVariant I2(std::int16_t aValue)
    {
        return Built(VT_I2, [&](VARIANT& v) { v.iVal = aValue; });
    }
    static RawVariant I4(std::int32_t aValue)
    {
        return Built(VT_I4, [&](VARIANT& v) { v.lVal = aValue; });
    }
    static RawVariant UI1(std::uint8_t aValue)
    {
        return Built(VT_UI1, [&](VARIANT& v) { v.bVal = aValue; });
    }
    static RawVariant UI2(std::uint16_t aValue)
    {
        return Built(VT_UI2, [&](VARIANT& v) { v.uiVal = aValue; });
    }
    static RawVariant UI4(std::uint32_t aValue)
    {
        return Built(VT_UI4, [&](VARIANT& v) { v.ulVal = aValue; });
    }
    static RawVariant I8(std::int64_t aValue)
    {
        return Built(VT_I8, [&](VARIANT& v) { v.llVal = aValue; });
    }
    static RawVariant UI8(std::uint64_t aValue)
    {
        return Built(VT_UI8, [&](VARIANT& v) { v.ullVal = aValue; });
    }
    static RawVariant R4(float aValue)
    {
        return Built(VT_R4, [&](VARIANT& v) { v.fltVal = aValue; });
    }
    static RawVariant R8(double aValue)
    {
        return Built(VT_R8, [&](VARIANT& v) { v.dblVal = aValue; });
    }
    static RawVariant Date(double aValue)
    {
        return Built(VT_DATE, [&](VARIANT& v) { v.date = aValue; });
    }
    // aUnits: the stored integer, ten-thousandths of the amount.
    static RawVariant Currency(std::int64_t aUnits)
    {
        return Built(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = aUnits; });
    }
    // VARIANT_TRUE or VARIANT_FALSE.
    static RawVariant Bool(bool aValue) { return BoolStored(aValue ? VARIANT_TRUE : VARIANT_FALSE); }
    // Whatever 16 bits a server stores (1 as well as VARIANT_TRUE).
    static RawVariant BoolStored(VARIANT_BOOL aValue)
    {
        return Built(VT_BOOL, [&](VARIANT& v) { v.boolVal = aValue; });
    }
    static RawVariant Error(SCODE aCode)
    {
        return Built(VT_ERROR, [&](VARIANT& v) { v.scode = aCode; });
    }
    // An optional argument left out.
    static RawVariant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
    // ASCII text as a BSTR; no characters give the null BSTR.
    static RawVariant Text(std::string_view aText)
    {
        const OleString wide(aText.begin(), aText.end());
        return Built(VT_BSTR, [&](VARIANT& v) {
            v.bstrVal = wide.empty() ? nullptr : SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        });
    }
    // VT_DISPATCH with one more reference on anObject.
    static RawVariant Dispatch(IDispatch* anObject)
    {
        if (anObject != nullptr)
            anObject->AddRef();
        return Built(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = anObject; });
    }
    // VT_UNKNOWN with one more reference on anObject.
    static RawVariant Unknown(IUnknown* anObject)
    {
        if (anObject != nullptr)
            anObject->AddRef();
        return Built(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = anObject; });
    }
    // Any other shape (VT_BYREF forms, arrays): aSetter fills the value field; the result owns
    // whatever VariantClear frees for aType.
    template <class Setter>
    static RawVariant Built(VARTYPE aType, Setter aSetter)
    {
        RawVariant value;
        value.FValue.vt = aType;
        aSetter(value.FValue);
        return value;
    }

    RawVariant() noexcept { VariantInit(&FValue); }
    // A copy of aValue (VariantCopy: a BSTR duplicated, a reference added).
    explicit RawVariant(const VARIANT& aValue) : RawVariant()
    {
        if (FAILED(VariantCopy(&FValue, const_cast<VARIANT*>(&aValue)))) // non-const in some headers
            throw std::runtime_error("RawVariant: VariantCopy failed");
    }
    RawVariant(const RawVariant& anOther) : RawVariant(anOther.FValue) {}
    RawVariant(RawVariant&& anOther) noexcept : FValue(anOther.FValue) { VariantInit(&anOther.FValue); }
    RawVariant& operator=(RawVariant anOther) noexcept
    {
        std::swap(FValue, anOther.FValue);
        return *this;
    }
    ~RawVariant() { VariantClear(&FValue); }

    const VARIANT& Raw() const noexcept { return FValue; }
    VARIANT* Get() noexcept { return &FValue; }
    VARTYPE Type() const noexcept { return FValue.vt; }
    // Gives the VARIANT and what it owns to the caller; this value becomes VT_EMPTY.
    [[nodiscard]] VARIANT Release() noexcept { return std::exchange(FValue, VARIANT{}); }

    // The value handed to a holder that takes a VARIANT over through a static Attach(VARIANT&)
    // (the client's Variant and OleVariant): moved from a temporary, copied otherwise.
    template <class Holder, class = decltype(Holder::Attach(std::declval<VARIANT&>()))>
    operator Holder() &&
    {
        VARIANT value = Release();
        return Holder::Attach(value);
    }
    template <class Holder, class = decltype(Holder::Attach(std::declval<VARIANT&>()))>
    operator Holder() const&
    {
        return static_cast<Holder>(RawVariant(*this));
    }

private:
    VARIANT FValue;
};

// The text of a BSTR as UTF-16 (empty for the null BSTR).
inline OleString BstrText(BSTR aText) { return aText == nullptr ? OleString() : OleString(aText, SysStringLen(aText)); }
inline OleString BstrText(const VARIANT& aValue) { return BstrText(aValue.bstrVal); }

// The text of a BSTR the tests wrote in ASCII, one byte per character.
inline std::string AsciiOf(BSTR aText)
{
    std::string text;
    for (const OLECHAR character : BstrText(aText))
        text.push_back(static_cast<char>(character));
    return text;
}

} // namespace quillmark::test
