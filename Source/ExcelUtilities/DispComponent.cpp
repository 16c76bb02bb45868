#include "Source/ExcelUtilities/DispComponent.h"

#include "Platform/Rtl/Exception.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Source/ExcelUtilities/InvokeLogLines.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "Source/ExcelUtilities/VariantConversions.h"

#include <array>
#include <string>
#include <utility>

using quillmark::ole::ComPtr;

namespace {

// Empties a raw result record when the operation ends, releasing whatever it still holds,
// also when an exception passes.
class ResultRecordGuard {
public:
    explicit ResultRecordGuard(TPropVariant& aRecord) noexcept : FRecord(aRecord) {}
    ResultRecordGuard(const ResultRecordGuard&) = delete;
    ResultRecordGuard& operator=(const ResultRecordGuard&) = delete;
    ~ResultRecordGuard()
    {
        VariantClear(FRecord.AsVariant());
        VariantInit(FRecord.AsVariant());
    }

private:
    TPropVariant& FRecord;
};

UINT ArgCount(std::size_t aCount)
{
    if (aCount > static_cast<std::size_t>(static_cast<UINT>(-1)))
        throw Exception("Too many arguments for one invoke");
    return static_cast<UINT>(aCount);
}

} // namespace

TDispComponent::TDispComponent(TComponent* AnOwner) : TComponent(AnOwner) {}

TDispComponent::TDispComponent(TComponent* AnOwner, IDispatch* aDispatch) : TComponent(AnOwner), FDispatch(aDispatch) {}

TDispComponent::~TDispComponent()
{
    // Owned wrappers go first, then this object's own reference, as the base's destruction
    // would have it.
    DestroyComponents();
    FDispatch.Reset();
    ResetExceptInfo();
}

void TDispComponent::ReleaseExceptTexts() noexcept
{
    SysFreeString(FExceptInfo.bstrSource);
    SysFreeString(FExceptInfo.bstrDescription);
    SysFreeString(FExceptInfo.bstrHelpFile);
}

void TDispComponent::RaiseNotAssigned(DISPID aDispID)
{
    throw Exception("Automation object not assigned (DispID=" + std::to_string(aDispID) + ")");
}

template <class LineBuilder>
void TDispComponent::InvokeChecked(DISPID aDispID, WORD Flags, DISPPARAMS& aParams, VARIANT* aResult,
                                   TExceptRecord aRecord, const LineBuilder& aLine, ULONG* anArgErr)
{
    if (!FDispatch)
        RaiseNotAssigned(aDispID);
    const bool passRecord = aRecord == TExceptRecord::Passed;
    if (passRecord)
        ResetExceptInfo();
    UINT argErr = anArgErr != nullptr ? static_cast<UINT>(*anArgErr) : 0;
    FHResult = FDispatch->Invoke(aDispID, GUID_NULL, LOCALE_SYSTEM_DEFAULT, Flags, &aParams, aResult,
                                 passRecord ? &FExceptInfo : nullptr, passRecord ? &argErr : nullptr);
    if (anArgErr != nullptr)
        *anArgErr = static_cast<ULONG>(argErr);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(aLine(FHResult));
    if (!passRecord) {
        CheckHResult();
        return;
    }
    try {
        CheckHResult();
    } catch (Exception& anError) {
        // The message stays as the invoke routines give it; the server's own description of this
        // call's failure goes beside it, for the reports.
        AddServerDescription(anError);
        throw;
    }
}

template <class LineBuilder>
void TDispComponent::InvokeForDispatch(DISPID aDispID, WORD Flags, DISPPARAMS& aParams, TExceptRecord aRecord,
                                       const LineBuilder& aLine, ComPtr<IDispatch>& aValue)
{
    TPropVariant record{};
    ResultRecordGuard recordGuard(record);
    InvokeChecked(aDispID, Flags, aParams, record.AsVariant(), aRecord, aLine);
    TakeDispatchResult(record, aValue);
}

void TDispComponent::InvokeHelper(DISPID aDispID, LONG aDispIDNamed, WORD Flags, std::vector<OleVariant> Indices,
                                  OleVariant aValue, ULONG& ArgErr, OleVariant& VarResult)
{
    VarResult.Clear();
    DISPID dispIDNamed = aDispIDNamed;
    DISPPARAMS params{};

    const std::size_t paramIncrement = aDispIDNamed == DISPID_PROPERTYPUT ? 1 : 0;
    const std::size_t paramNumber = Indices.size() + paramIncrement;
    if (aDispIDNamed != 0 && paramNumber == 0)
        throw Exception("Named argument (DispID=" + std::to_string(aDispIDNamed) +
                        ") without an argument to bind (DispID=" + std::to_string(aDispID) + ")");
    // Invoke takes the positional arguments last first; a property put's value is slot 0.
    std::vector<OleVariant> localVariantArg(paramNumber);
    for (std::size_t index = 0; index < Indices.size(); ++index)
        localVariantArg[paramNumber - 1 - index] = std::move(Indices[index]);
    if (paramIncrement == 1)
        localVariantArg[0] = aValue;
    if (paramNumber > 0) {
        params.cArgs = ArgCount(paramNumber);
        params.rgvarg = localVariantArg[0].Ptr();
    }
    if (aDispIDNamed != 0) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &dispIDNamed;
    }
    InvokeChecked(
        aDispID, Flags, params, VarResult.Ptr(), TExceptRecord::Passed,
        [&](HRESULT aResult) { return InvokeHelperLine(aDispID, aResult, aValue); }, &ArgErr);
}

void TDispComponent::RaiseForHResult()
{
    if (FHResult == DISP_E_EXCEPTION)
        RaiseExternalException();
    throw Exception("HResult = " + HResultHex(FHResult, 8));
}

void TDispComponent::RaiseExternalException()
{
    throw Exception("External software raised an exception, HResult = \"" + HResultHex(FHResult, 8) +
                    "\", Exception SCode = \"" + HResultHex(FExceptInfo.scode, 8) + "\"");
}

void TDispComponent::AddServerDescription(Exception& anError) noexcept
{
    if (FHResult != DISP_E_EXCEPTION)
        return;
    try {
        if (const std::string description = ServerDescription(); !description.empty())
            anError.AddDetail("server", description);
    } catch (...) {
        // Without memory for the detail the error goes on as it is.
    }
}

std::string TDispComponent::ServerDescription() noexcept
{
    try {
        if (FExceptInfo.pfnDeferredFillIn != nullptr) {
            // The server fills the record only when asked, once.
            const auto fillIn = std::exchange(FExceptInfo.pfnDeferredFillIn, nullptr);
            fillIn(&FExceptInfo);
        }
        return BstrToAnsi(FExceptInfo.bstrDescription);
    } catch (...) {
        return std::string(); // a description that cannot be read is left out, never the error
    }
}

void TDispComponent::PutProperty(DISPID aDispID, OleVariant anArg)
{
    DISPID dispIDNamed = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    // A server may change its argument in place. anArg, taken by value, is this call's own, so
    // the caller's value is safe; while the log is read the server gets a copy, so the line
    // shows anArg as it was given. (Copying a value the caller has only just written costs
    // more than the call itself: it is not done when no line is built.)
    OleVariant localVariantArg;
    params.rgvarg = anArg.Ptr();
    if (LogWanted()) [[unlikely]] {
        localVariantArg = anArg;
        params.rgvarg = localVariantArg.Ptr();
    }
    params.cArgs = 1;
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &dispIDNamed;
    InvokeChecked(aDispID, DISPATCH_PROPERTYPUT, params, nullptr, TExceptRecord::Passed,
                  [&](HRESULT aResult) { return PutPropertyLine(aDispID, aResult, anArg); });
}

void TDispComponent::PutProperty(DISPID aDispID, std::vector<OleVariant> Indices, OleVariant aValue)
{
    ULONG argErr = 0;
    OleVariant varResult;
    InvokeHelper(aDispID, DISPID_PROPERTYPUT, DISPATCH_PROPERTYPUT, std::move(Indices), std::move(aValue), argErr,
                 varResult);
}

void TDispComponent::CallProcedure(DISPID aDispID)
{
    DISPPARAMS params{};
    InvokeChecked(aDispID, DISPATCH_METHOD, params, nullptr, TExceptRecord::NotPassed,
                  [&](HRESULT aResult) { return CallProcedureLine(aDispID, aResult); });
}

void TDispComponent::CallProcedure(DISPID aDispID, std::vector<OleVariant> Args)
{
    ULONG argErr = 0;
    OleVariant varResult;
    InvokeHelper(aDispID, 0, DISPATCH_METHOD, std::move(Args), OleVariant::Null(), argErr, varResult);
}

OleVariant TDispComponent::GetProperty(DISPID aDispID)
{
    DISPPARAMS params{};
    OleVariant holder;
    InvokeChecked(aDispID, DISPATCH_PROPERTYGET, params, holder.Ptr(), TExceptRecord::Passed,
                  [&](HRESULT aResult) { return GetPropertyValueLine(aDispID, aResult); });
    return holder; // whatever kind the server gave, handed over whole
}

void TDispComponent::GetProperty(DISPID aDispID, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    DISPPARAMS params{};
    InvokeForDispatch(
        aDispID, DISPATCH_PROPERTYGET, params, TExceptRecord::Passed,
        [&](HRESULT aResult) { return GetPropertyLine(aDispID, aResult); }, aValue);
}

void TDispComponent::GetProperty(DISPID aDispID, Variant anIndex, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    DISPPARAMS params{};
    OleVariant index = OleVariant::FromVariant(anIndex);
    params.cArgs = 1;
    params.rgvarg = index.Ptr();
    InvokeForDispatch(
        aDispID, DISPATCH_PROPERTYGET, params, TExceptRecord::NotPassed,
        [&](HRESULT aResult) { return GetPropertyIndexLine(aDispID, anIndex, aResult); }, aValue);
}

void TDispComponent::GetProperty(DISPID aDispID, LONG I1, LONG I2, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    DISPPARAMS params{};
    std::array<OleVariant, 2> args{OleVariant::FromInt32(I2), OleVariant::FromInt32(I1)};
    params.cArgs = 2;
    params.rgvarg = args[0].Ptr();
    InvokeForDispatch(
        aDispID, DISPATCH_PROPERTYGET, params, TExceptRecord::Passed,
        [&](HRESULT aResult) { return GetPropertyCellLine(aDispID, I1, I2, aResult); }, aValue);
}

ComPtr<IDispatch> TDispComponent::CallFunctionDisp(DISPID aDispID)
{
    ComPtr<IDispatch> result;
    DISPPARAMS params{};
    InvokeForDispatch(
        aDispID, DISPATCH_METHOD, params, TExceptRecord::NotPassed,
        [&](HRESULT aResult) { return CallFunctionDispLine(aDispID, aResult); }, result);
    return result;
}

ComPtr<IDispatch> TDispComponent::CallFunctionDisp(DISPID aDispID, std::vector<OleVariant> Args)
{
    ULONG argErr = 0;
    OleVariant varResult;
    InvokeHelper(aDispID, 0, DISPATCH_METHOD, std::move(Args), OleVariant::Null(), argErr, varResult);
    return ToDispatch(varResult); // its own reference; varResult releases the server's
}

void TDispComponent::TakeDispatchResult(TPropVariant& aRecord, ComPtr<IDispatch>& aValue)
{
    switch (aRecord.vt) {
    case VT_EMPTY:
    case VT_NULL: return;
    case VT_DISPATCH:
        // The reference the server placed in the record becomes the caller's.
        aValue.Attach(aRecord.pdispVal);
        aRecord.pdispVal = nullptr;
        aRecord.vt = VT_EMPTY;
        return;
    default: throw Exception("unknown and unhandled result from GetProperty");
    }
}
