#pragma once
// Raw IDispatch calls for the server's tests: one Invoke with the arguments in source order,
// reversed into rgvarg as a late-bound client does, and what came back.

#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/SourceOrderCall.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace wbs::test {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;
using quillmark::test::OleString;
using quillmark::test::RawVariant;
using quillmark::test::SourceOrderCall;

inline constexpr DWORD kServerContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

// The tests use ASCII texts.
inline std::string Narrow(BSTR aText) { return quillmark::test::AsciiOf(aText); }

inline OleString Wide(std::string_view aText) { return OleString(aText.begin(), aText.end()); }

// A VARIANT argument the test owns, built by RawVariant; copies share the one value, so that a
// list of arguments handed on by value still sends each as the test made it.
class Arg {
public:
    Arg(RawVariant aValue) : mValue(std::make_shared<RawVariant>(std::move(aValue))) {}

    static Arg I4(LONG aValue) { return RawVariant::I4(aValue); }
    static Arg R8(double aValue) { return RawVariant::R8(aValue); }
    static Arg Bool(bool aValue) { return RawVariant::Bool(aValue); }
    static Arg Str(std::string_view aText) { return Utf16(Wide(aText)); }
    // A text of any UTF-16 units (Str widens bytes one by one); no units give an empty BSTR,
    // not the null one.
    static Arg Utf16(std::basic_string_view<OLECHAR> aText)
    {
        return RawVariant::Built(VT_BSTR, [&](VARIANT& aValue) {
            aValue.bstrVal = SysAllocStringLen(aText.data(), static_cast<UINT>(aText.size()));
        });
    }
    static Arg Error(SCODE aCode) { return RawVariant::Error(aCode); }
    static Arg Missing() { return RawVariant::Missing(); }
    static Arg Empty() { return RawVariant::Empty(); }
    static Arg Null() { return RawVariant::Null(); }
    static Arg Object(IDispatch* anObject) { return RawVariant::Dispatch(anObject); }
    static Arg Of(VARTYPE aType) { return RawVariant::Of(aType); }

    VARIANT& Get() { return *mValue->Get(); }

private:
    std::shared_ptr<RawVariant> mValue;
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
    std::vector<VARIANT> values;
    for (Arg& arg : anArgs)
        values.push_back(arg.Get()); // the caller's values, not copies: Invoke must not free them
    SourceOrderCall call(values, aFlags);
    Answer answer;
    EXCEPINFO info{};
    answer.hr = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, call.Params(),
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
    EXPECT_EQ(
        CoCreateInstance(classId, nullptr, kServerContext, IID_IDispatch, application.ReleaseAndGetVoidAddressOf()),
        S_OK);
    return application;
}

} // namespace wbs::test
