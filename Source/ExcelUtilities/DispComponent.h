#pragma once

// TDispComponent wraps one automation object and reaches its members only through
// IDispatch::Invoke with fixed DISPIDs. Every invoke stores its HRESULT in FHResult, hands one
// line to the diagnostics log and then raises through CheckHResult when the call failed.

#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/Component.h"
#include "Platform/Rtl/Exception.h"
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
    void InvokeHelper(DISPID aDispID, LONG aDispIDNamed, WORD Flags, std::vector<OleVariant> Indices, OleVariant aValue,
                      ULONG& ArgErr, OleVariant& VarResult);

    // Raises Exception when FHResult is not zero (S_FALSE included).
    void CheckHResult()
    {
        if (FHResult != S_OK)
            RaiseForHResult();
    }
    [[noreturn]] void RaiseExternalException();
    // The EXCEPINFO description of the last call as a byte string ("" when none or unreadable).
    std::string ServerDescription() noexcept;
    // For a DISP_E_EXCEPTION of a call that passed the record: the description as the error's
    // "server" detail (Exception::Details).
    void AddServerDescription(Exception& anError) noexcept;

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
    // Whether a call passes the exception record (emptied first) and an argument-error slot,
    // or neither, leaving the record as the last record-passing call left it.
    enum class TExceptRecord { Passed, NotPassed };

    // The steps every invoke shares: the target (an Exception when none is assigned), the
    // record emptied when it is passed, Invoke with GUID_NULL and the system default locale,
    // FHResult, the line that aLine builds from the HRESULT handed to the log (built only when
    // someone reads it), CheckHResult. anArgErr receives the rejected argument's index when
    // given; otherwise a slot of its own is passed and dropped.
    template <class LineBuilder>
    void InvokeChecked(DISPID aDispID, WORD Flags, DISPPARAMS& aParams, VARIANT* aResult, TExceptRecord aRecord,
                       const LineBuilder& aLine, ULONG* anArgErr = nullptr);
    // InvokeChecked with a raw result record, whose object is then handed over to aValue
    // (VT_EMPTY and VT_NULL give null; any other kind raises). The record is emptied on
    // every path.
    template <class LineBuilder>
    void InvokeForDispatch(DISPID aDispID, WORD Flags, DISPPARAMS& aParams, TExceptRecord aRecord,
                           const LineBuilder& aLine, quillmark::ole::ComPtr<IDispatch>& aValue);

    [[noreturn]] static void RaiseNotAssigned(DISPID aDispID);
    [[noreturn]] void RaiseForHResult();
    void ReleaseExceptTexts() noexcept;
    static void TakeDispatchResult(TPropVariant& aRecord, quillmark::ole::ComPtr<IDispatch>& aValue);
};
