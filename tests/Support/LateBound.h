#pragma once
// Calls as a script engine makes them: every member and named argument is resolved by name
// through GetIDsOfNames, a call "obj.Member(args)" is one Invoke with DISPATCH_METHOD |
// DISPATCH_PROPERTYGET, "obj.Member(args) = v" one DISPATCH_PROPERTYPUT, "x = obj" with an
// object reads its default member, and For Each walks DISPID_NEWENUM's IEnumVARIANT.
//
//     Var workbook = Call(app, "Workbooks").Call("Add");
//     Put(workbook.Call("Worksheets", {1}).Call("Cells", {2, 3}), "Value", 5);
//     workbook.Call("SaveAs", {path}, {{"FileFormat", 56}});

#include "Platform/Ole/Ole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark::test::late {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;

inline std::basic_string<OLECHAR> Wide(std::string_view aUtf8)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), static_cast<int>(aUtf8.size()), nullptr, 0);
    std::basic_string<OLECHAR> wide(static_cast<std::size_t>(units > 0 ? units : 0), OLECHAR{});
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), static_cast<int>(aUtf8.size()), wide.data(), units);
    return wide;
}

inline std::string Utf8(BSTR aText)
{
    const int length = aText == nullptr ? 0 : static_cast<int>(SysStringLen(aText));
    const int bytes = length == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, aText, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, aText, length, text.data(), bytes, nullptr, nullptr);
    return text;
}

// A value a script holds: a number, a text, a Boolean, an object, an array... It owns what it holds.
class Var {
public:
    Var() = default;
    Var(int aNumber)
    {
        V().vt = VT_I4;
        V().lVal = aNumber;
    }
    Var(double aNumber)
    {
        V().vt = VT_R8;
        V().dblVal = aNumber;
    }
    Var(bool aFlag)
    {
        V().vt = VT_BOOL;
        V().boolVal = aFlag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    Var(const char* aText) : Var(std::string_view(aText)) {}
    Var(std::string_view aText)
    {
        const auto wide = Wide(aText);
        V().bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        V().vt = VT_BSTR;
    }
    Var(const std::string& aText) : Var(std::string_view(aText)) {}
    Var(IDispatch* anObject)
    {
        if (anObject != nullptr)
            anObject->AddRef();
        V().vt = VT_DISPATCH;
        V().pdispVal = anObject;
    }
    // Takes what aValue owns.
    static Var Adopt(VARIANT aValue)
    {
        Var var;
        *var.FValue.Get() = aValue;
        return var;
    }
    // The application's left-out optional argument (VT_ERROR DISP_E_PARAMNOTFOUND), as ", ," sends it.
    static Var Missing()
    {
        Var var;
        var.V().vt = VT_ERROR;
        var.V().scode = DISP_E_PARAMNOTFOUND;
        return var;
    }
    static Var Date(double aDate)
    {
        Var var;
        var.V().vt = VT_DATE;
        var.V().date = aDate;
        return var;
    }

    // Some Windows headers declare VariantCopy's source without const; it does not change it.
    Var(const Var& anOther) { VariantCopy(FValue.Get(), const_cast<VARIANT*>(anOther.Raw())); }
    Var& operator=(const Var& anOther)
    {
        if (this != &anOther)
            VariantCopy(FValue.Get(), const_cast<VARIANT*>(anOther.Raw()));
        return *this;
    }
    Var(Var&&) noexcept = default;
    Var& operator=(Var&&) noexcept = default;

    VARTYPE Type() const { return FValue->vt; }
    const VARIANT* Raw() const { return FValue.Get(); }
    VARIANT* Raw() { return FValue.Get(); }
    IDispatch* Object() const { return FValue->vt == VT_DISPATCH ? FValue->pdispVal : nullptr; }
    bool IsObject() const { return Object() != nullptr; }
    double Number() const;
    std::string Text() const;

    // obj.Member(args): the result, which is an object or a value.
    Var Call(std::string_view aName, std::vector<Var> anArgs = {},
             std::vector<std::pair<std::string_view, Var>> aNamed = {}) const;

private:
    VARIANT& V() { return *FValue.Get(); }
    UniqueVariant FValue;
};

// What a refused call answered, for tests that expect one.
struct Refused {
    HRESULT hr = S_OK;
    std::string description;
};

namespace detail {

// The member's DISPID and its named arguments' positions, as GetIDsOfNames gives them.
inline HRESULT Resolve(IDispatch* anObject, std::string_view aName,
                       const std::vector<std::pair<std::string_view, Var>>& aNamed, std::vector<DISPID>& anIds)
{
    std::vector<std::basic_string<OLECHAR>> names{Wide(aName)};
    for (const auto& named : aNamed)
        names.push_back(Wide(named.first));
    std::vector<LPOLESTR> pointers;
    for (auto& name : names)
        pointers.push_back(name.data());
    anIds.assign(names.size(), DISPID_UNKNOWN);
    return anObject->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()), LOCALE_USER_DEFAULT,
                                   anIds.data());
}

// One Invoke; the result on success, the refusal otherwise.
inline HRESULT Invoke(IDispatch* anObject, std::string_view aName, WORD aFlags, std::vector<Var> anArgs,
                      std::vector<std::pair<std::string_view, Var>> aNamed, Var* aResult, std::string* aDescription)
{
    if (anObject == nullptr) {
        ADD_FAILURE() << "calling " << aName << " on nothing";
        return E_POINTER;
    }
    std::vector<DISPID> ids;
    if (const HRESULT resolved = Resolve(anObject, aName, aNamed, ids); FAILED(resolved))
        return resolved; // as a script engine reports a name it cannot bind
    std::vector<VARIANT> slots;
    std::vector<DISPID> named;
    // Named arguments first in rgvarg (the new value of a write first of all), then the
    // positional ones in reverse order.
    const bool write = (aFlags & DISPATCH_PROPERTYPUT) != 0;
    if (write) {
        named.push_back(DISPID_PROPERTYPUT);
        slots.push_back(*anArgs.back().Raw());
    }
    for (std::size_t index = 0; index < aNamed.size(); ++index) {
        named.push_back(ids[index + 1]);
        slots.push_back(*aNamed[index].second.Raw());
    }
    const std::size_t positional = anArgs.size() - (write ? 1 : 0);
    for (std::size_t index = positional; index-- > 0;)
        slots.push_back(*anArgs[index].Raw());
    DISPPARAMS params{slots.empty() ? nullptr : slots.data(), named.empty() ? nullptr : named.data(),
                      static_cast<UINT>(slots.size()), static_cast<UINT>(named.size())};
    EXCEPINFO info{};
    UINT argErr = 0;
    UniqueVariant result;
    const HRESULT answer = anObject->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, aFlags, &params,
                                            write ? nullptr : result.ReleaseAndGetAddressOf(), &info, &argErr);
    if (aDescription != nullptr)
        *aDescription = Utf8(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (SUCCEEDED(answer) && aResult != nullptr)
        *aResult = Var::Adopt(result.Release());
    return answer;
}

} // namespace detail

// obj.Member(args), as a script calls a method or reads a property; the call must succeed.
inline Var Call(IDispatch* anObject, std::string_view aName, std::vector<Var> anArgs = {},
                std::vector<std::pair<std::string_view, Var>> aNamed = {})
{
    Var result;
    std::string description;
    const HRESULT answer = detail::Invoke(anObject, aName, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(anArgs),
                                          std::move(aNamed), &result, &description);
    EXPECT_EQ(answer, S_OK) << aName << ": " << description;
    return result;
}

inline Var Call(const Var& anObject, std::string_view aName, std::vector<Var> anArgs = {},
                std::vector<std::pair<std::string_view, Var>> aNamed = {})
{
    return Call(anObject.Object(), aName, std::move(anArgs), std::move(aNamed));
}

inline Var Var::Call(std::string_view aName, std::vector<Var> anArgs,
                     std::vector<std::pair<std::string_view, Var>> aNamed) const
{
    return late::Call(Object(), aName, std::move(anArgs), std::move(aNamed));
}

// obj.Member(indices) = value; the write must succeed.
inline void Put(const Var& anObject, std::string_view aName, Var aValue, std::vector<Var> anIndices = {})
{
    anIndices.push_back(std::move(aValue));
    std::string description;
    const HRESULT answer =
        detail::Invoke(anObject.Object(), aName, DISPATCH_PROPERTYPUT, std::move(anIndices), {}, nullptr, &description);
    EXPECT_EQ(answer, S_OK) << aName << " = ...: " << description;
}

// A call expected to be refused: what it answered.
inline Refused Refusal(const Var& anObject, std::string_view aName, std::vector<Var> anArgs = {},
                       std::vector<std::pair<std::string_view, Var>> aNamed = {})
{
    Refused refused;
    refused.hr = detail::Invoke(anObject.Object(), aName, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(anArgs),
                                std::move(aNamed), nullptr, &refused.description);
    return refused;
}

inline Refused PutRefusal(const Var& anObject, std::string_view aName, Var aValue, std::vector<Var> anIndices = {})
{
    anIndices.push_back(std::move(aValue));
    Refused refused;
    refused.hr = detail::Invoke(anObject.Object(), aName, DISPATCH_PROPERTYPUT, std::move(anIndices), {}, nullptr,
                                &refused.description);
    return refused;
}

// "x = obj": an object's default value (DISPID_VALUE read without arguments); a value stays itself.
inline Var ValueOf(const Var& aValue)
{
    if (!aValue.IsObject())
        return aValue;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    UniqueVariant result;
    const HRESULT answer = aValue.Object()->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                                   &none, result.ReleaseAndGetAddressOf(), nullptr, nullptr);
    EXPECT_EQ(answer, S_OK) << "the default value";
    return Var::Adopt(result.Release());
}

inline double Var::Number() const
{
    const Var value = ValueOf(*this);
    if (value.Type() == VT_R8)
        return value.Raw()->dblVal;
    if (value.Type() == VT_I4)
        return value.Raw()->lVal;
    if (value.Type() == VT_DATE)
        return value.Raw()->date;
    if (value.Type() == VT_BOOL)
        return value.Raw()->boolVal != VARIANT_FALSE ? -1 : 0;
    ADD_FAILURE() << "not a number: VARTYPE " << value.Type();
    return -999999;
}

inline std::string Var::Text() const
{
    const Var value = ValueOf(*this);
    if (value.Type() == VT_BSTR)
        return Utf8(value.Raw()->bstrVal);
    if (value.Type() == VT_EMPTY)
        return "";
    ADD_FAILURE() << "not a text: VARTYPE " << value.Type();
    return "<not a text>";
}

// For Each item In anObject.
inline std::vector<Var> ForEach(const Var& anObject)
{
    Var enumerable = Call(anObject, "_NewEnum");
    std::vector<Var> items;
    ComPtr<IEnumVARIANT> enumerator;
    if (enumerable.Type() != VT_UNKNOWN && enumerable.Type() != VT_DISPATCH) {
        ADD_FAILURE() << "_NewEnum gave VARTYPE " << enumerable.Type();
        return items;
    }
    if (FAILED(enumerable.Raw()->punkVal->QueryInterface(IID_IEnumVARIANT, enumerator.ReleaseAndGetVoidAddressOf()))) {
        ADD_FAILURE() << "_NewEnum gave no IEnumVARIANT";
        return items;
    }
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        const HRESULT answer = enumerator->Next(1, &item, &fetched);
        if (fetched == 0)
            break;
        items.push_back(Var::Adopt(item));
        if (answer != S_OK)
            break;
    }
    return items;
}

// A rows x columns array of VARIANTs, 1-based, as a script builds one for Range.Value.
inline Var Grid(const std::vector<std::vector<Var>>& aRows)
{
    const ULONG rows = static_cast<ULONG>(aRows.size());
    const ULONG columns = rows == 0 ? 0 : static_cast<ULONG>(aRows.front().size());
    SAFEARRAYBOUND bounds[2] = {{rows, 1}, {columns, 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (ULONG row = 0; row < rows; ++row)
        for (ULONG column = 0; column < columns && column < aRows[row].size(); ++column) {
            LONG at[2] = {static_cast<LONG>(row + 1), static_cast<LONG>(column + 1)};
            SafeArrayPutElement(array, at, const_cast<VARIANT*>(aRows[row][column].Raw()));
        }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    return Var::Adopt(value);
}

// A 1-D array of VARIANTs, 0-based, as Array(...) makes one.
inline Var Row(const std::vector<Var>& aValues)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(aValues.size()));
    for (LONG index = 0; index < static_cast<LONG>(aValues.size()); ++index)
        SafeArrayPutElement(array, &index, const_cast<VARIANT*>(aValues[static_cast<std::size_t>(index)].Raw()));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    return Var::Adopt(value);
}

// Element (row, column) of a 2-D array a range's Value gave, 1-based.
inline Var At(const Var& anArray, LONG aRow, LONG aColumn)
{
    Var element;
    if ((anArray.Type() & VT_ARRAY) == 0) {
        ADD_FAILURE() << "not an array: VARTYPE " << anArray.Type();
        return element;
    }
    LONG at[2] = {aRow, aColumn};
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(SafeArrayGetElement(anArray.Raw()->parray, at, &value), S_OK) << aRow << "," << aColumn;
    return Var::Adopt(value);
}

} // namespace quillmark::test::late
