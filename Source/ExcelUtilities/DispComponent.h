#pragma once

// TDispComponent wraps one automation object and reaches its members only through
// IDispatch::Invoke with fixed DISPIDs. Every invoke stores its HRESULT in FHResult, hands one
// line to the diagnostics log and then raises through CheckHResult when the call failed.

#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/Component.h"
#include "Source/ExcelUtilities/OleVariant.h"
#include "Source/ExcelUtilities/PropVariant.h"

#include <vector>

class TDispComponent : public TComponent {
public:
    explicit TDispComponent(TComponent* AnOwner);
    TDispComponent(TComponent* AnOwner, IDispatch* aDispatch);
    ~TDispComponent() override;

    TDispComponent(const TDispComponent&) = delete;
    TDispComponent& operator=(const TDispComponent&) = delete;

    // The general invoke: Indices are the positional arguments in source order (sent reversed);
    // aDispIDNamed 0 sends no named argument, DISPID_PROPERTYPUT sends aValue as the named
    // property value, any other value names the argument in slot 0.
    void InvokeHelper(DISPID aDispID, LONG aDispIDNamed, WORD Flags, std::vector<OleVariant> Indices,
                      OleVariant aValue, ULONG& ArgErr, OleVariant& VarResult);

    // Raises Exception when FHResult is not zero (S_FALSE included).
    void CheckHResult()
    {
        if (FHResult != S_OK)
            RaiseForHResult();
    }
    [[noreturn]] void RaiseExternalException();

    void PutProperty(DISPID aDispID, OleVariant anArg);
    void PutProperty(DISPID aDispID, std::vector<OleVariant> Indices, OleVariant aValue);
    void CallProcedure(DISPID aDispID);
    void CallProcedure(DISPID aDispID, std::vector<OleVariant> Args);

    OleVariant GetProperty(DISPID aDispID);
    void GetProperty(DISPID aDispID, quillmark::ole::ComPtr<IDispatch>& aValue);
    void GetProperty(DISPID aDispID, Variant anIndex, quillmark::ole::ComPtr<IDispatch>& aValue);
    void GetProperty(DISPID aDispID, LONG I1, LONG I2, quillmark::ole::ComPtr<IDispatch>& aValue);
    quillmark::ole::ComPtr<IDispatch> CallFunctionDisp(DISPID aDispID);
    quillmark::ole::ComPtr<IDispatch> CallFunctionDisp(DISPID aDispID, std::vector<OleVariant> Args);

    HRESULT GetHResult() const noexcept { return FHResult; }
    const EXCEPINFO& GetExceptInfo() const noexcept { return FExceptInfo; }
    IDispatch* GetDispatch() const noexcept { return FDispatch.Get(); }

protected:
    quillmark::ole::ComPtr<IDispatch> FDispatch;
    HRESULT FHResult = 0;
    EXCEPINFO FExceptInfo{};

    // Empties FExceptInfo, releasing its texts.
    void ResetExceptInfo() noexcept
    {
        if (FExceptInfo.bstrSource != nullptr || FExceptInfo.bstrDescription != nullptr ||
            FExceptInfo.bstrHelpFile != nullptr)
            ReleaseExceptTexts();
        FExceptInfo = EXCEPINFO{};
    }

private:
    // FDispatch, or an Exception naming aDispID when no object is assigned.
    IDispatch& Target(DISPID aDispID) const
    {
        if (!FDispatch)
            RaiseNotAssigned(aDispID);
        return *FDispatch.Get();
    }
    [[noreturn]] static void RaiseNotAssigned(DISPID aDispID);
    [[noreturn]] void RaiseForHResult();
    void ReleaseExceptTexts() noexcept;
    // Invokes with GUID_NULL and the system default locale; a call that passes the exception
    // record also passes an argument-error slot, one that does not passes neither.
    HRESULT Invoke(IDispatch& aTarget, DISPID aDispID, WORD Flags, DISPPARAMS& aParams, VARIANT* aResult,
                   bool aPassExceptInfo)
    {
        UINT argErr = 0; // never read: no caller uses the rejected argument's index
        return aTarget.Invoke(aDispID, GUID_NULL, LOCALE_SYSTEM_DEFAULT, Flags, &aParams, aResult,
                              aPassExceptInfo ? &FExceptInfo : nullptr, aPassExceptInfo ? &argErr : nullptr);
    }
    // Hands the object an interface read received over to aValue (VT_EMPTY and VT_NULL give
    // null); any other kind raises. The record is empty afterwards on every path.
    static void TakeDispatchResult(TPropVariant& aRecord, quillmark::ole::ComPtr<IDispatch>& aValue);
};
