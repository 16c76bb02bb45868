// The IDispatch that stands in front of every object of the wrapped server: it passes each
// call through, wraps every object the answer hands out, and answers the chosen call of the
// run with the planned fault.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

namespace quillmark::faults {

class FaultingDispatch final : public quillmark::test::TestComObject<IDispatch> {
public:
    // A wrapper holding one reference of its own on anInner, handed out with one reference.
    static IDispatch* Wrap(IDispatch& anInner);
    // The object to show the caller in place of anInner: an existing wrapper stays itself.
    // Takes over the caller's reference on anInner and returns one on the result.
    static IDispatch* WrapTakingOver(IDispatch* anInner);

    IDispatch* Inner() const noexcept { return FInner.Get(); }
    unsigned long Serial() const noexcept { return FSerial; }

    // IUnknown and IDispatch only (TestComObject): anything else would hand the caller an
    // unwrapped way into the server.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

private:
    explicit FaultingDispatch(IDispatch& anInner);
    ~FaultingDispatch() override;

    // A Keep fault: a reference on the server's object the answer carries, or on this wrapper's
    // own when it carries none.
    void KeepAnswerOrSelf(const VARIANT* pVarResult) const;
    // The inner call with the caller's arguments, unwrapped, and its objects wrapped.
    HRESULT CallInner(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);

    quillmark::ole::ComPtr<IDispatch> FInner;
    unsigned long FSerial = 0;
};

} // namespace quillmark::faults
