#pragma once
// Raw IDispatch calls for the server's tests: one Invoke with the arguments in source order,
// reversed into rgvarg as a late-bound client does, and what came back.

#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace wbs::test {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;
using quillmark::test::OleString;

inline constexpr DWORD kServerContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

inline std::string Narrow(BSTR aText)
{
    std::string text;
    for (UINT index = 0; aText != nullptr && index < SysStringLen(aText); ++index)
        text.push_back(static_cast<char>(aText[index])); // the tests use ASCII texts
    return text;
}

inline OleString Wide(std::string_view aText)
{
    return OleString(aText.begin(), aText.end());
}

// A VARIANT argument the test owns.
class Arg {
public:
    static Arg I4(LONG aValue) { Arg arg; arg.V().vt = VT_I4; arg.V().lVal = aValue; return arg; }
    static Arg R8(double aValue) { Arg arg; arg.V().vt = VT_R8; arg.V().dblVal = aValue; return arg; }
    static Arg Bool(bool aValue)
    {
        Arg arg;
        arg.V().vt = VT_BOOL;
        arg.V().boolVal = aValue ? VARIANT_TRUE : VARIANT_FALSE;
        return arg;
    }
    static Arg Str(std::string_view aText) { return Utf16(Wide(aText)); }
    // A text of any UTF-16 units (Str widens bytes one by one).
    static Arg Utf16(std::basic_string_view<OLECHAR> aText)
    {
        Arg arg;
        const OleString wide(aText);
        arg.V().vt = VT_BSTR;
        arg.V().bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return arg;
    }
    static Arg Error(SCODE aCode) { Arg arg; arg.V().vt = VT_ERROR; arg.V().scode = aCode; return arg; }
    static Arg Missing() { return Error(DISP_E_PARAMNOTFOUND); }
    static Arg Empty() { return Arg(); }
    static Arg Null() { Arg arg; arg.V().vt = VT_NULL; return arg; }
    static Arg Object(IDispatch* anObject)
    {
        Arg arg;
        anObject->AddRef();
        arg.V().vt = VT_DISPATCH;
        arg.V().pdispVal = anObject;
        return arg;
    }
    static Arg Of(VARTYPE aType) { Arg arg; arg.V().vt = aType; return arg; }

    VARIANT& Get() { return V(); }

private:
    Arg() = default;
    VARIANT& V() { return *mValue->Get(); }
    std::shared_ptr<UniqueVariant> mValue = std::make_shared<UniqueVariant>();
};

struct Answer {
    HRESULT hr = E_FAIL;
    UniqueVariant value;
    UINT argErr = 0xFFFFFFFFu;
    SCODE scode = 0;
    std::string source;
    std::string description;
};

inline Answer Invoke(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<Arg> anArgs)
{
    std::vector<VARIANT> slots;
    for (auto it = anArgs.rbegin(); it != anArgs.rend(); ++it)
        slots.push_back(it->Get()); // the caller's values, not copies: Invoke must not free them
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{slots.empty() ? nullptr : slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
    if (aFlags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Answer answer;
    EXCEPINFO info{};
    answer.hr = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, &params,
                                 answer.value.ReleaseAndGetAddressOf(), &info, &answer.argErr);
    answer.scode = info.scode;
    answer.source = Narrow(info.bstrSource);
    answer.description = Narrow(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return answer;
}

// The new value goes last in source order, so it lands in slot 0 with the named DISPID.
inline Answer Put(IDispatch* anObject, DISPID aMember, Arg aValue, std::vector<Arg> anIndices = {})
{
    anIndices.push_back(std::move(aValue));
    return Invoke(anObject, aMember, DISPATCH_PROPERTYPUT, std::move(anIndices));
}

inline Answer Get(IDispatch* anObject, DISPID aMember, std::vector<Arg> anArgs = {})
{
    return Invoke(anObject, aMember, DISPATCH_PROPERTYGET, std::move(anArgs));
}

inline Answer Call(IDispatch* anObject, DISPID aMember, std::vector<Arg> anArgs = {})
{
    return Invoke(anObject, aMember, DISPATCH_METHOD, std::move(anArgs));
}

// A Long a successful read gives (places and counts are VT_I4).
inline LONG LongOf(const Answer& anAnswer)
{
    EXPECT_EQ(anAnswer.hr, S_OK) << anAnswer.description;
    EXPECT_EQ(anAnswer.value->vt, VT_I4);
    return anAnswer.value->vt == VT_I4 ? anAnswer.value->lVal : -1;
}

// The object a successful read or call gives.
inline ComPtr<IDispatch> ObjectOf(Answer anAnswer)
{
    EXPECT_EQ(anAnswer.hr, S_OK) << anAnswer.description;
    ComPtr<IDispatch> object;
    if (anAnswer.hr == S_OK && anAnswer.value->vt == VT_DISPATCH)
        object.Attach(std::exchange(anAnswer.value->pdispVal, nullptr));
    anAnswer.value->vt = VT_EMPTY;
    return object;
}

inline ComPtr<IDispatch> GetObject(IDispatch* anObject, DISPID aMember, std::vector<Arg> anArgs = {})
{
    return ObjectOf(Get(anObject, aMember, std::move(anArgs)));
}

inline ComPtr<IDispatch> CallObject(IDispatch* anObject, DISPID aMember, std::vector<Arg> anArgs = {})
{
    return ObjectOf(Call(anObject, aMember, std::move(anArgs)));
}

inline ComPtr<IDispatch> CreateApplication()
{
    CLSID classId{};
    EXPECT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &classId), S_OK);
    ComPtr<IDispatch> application;
    EXPECT_EQ(CoCreateInstance(classId, nullptr, kServerContext, IID_IDispatch, application.ReleaseAndGetVoidAddressOf()),
              S_OK);
    return application;
}

} // namespace wbs::test
