#include "Source/ExcelUtilities/DispComponent.h"

#include "Platform/Rtl/Exception.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Source/ExcelUtilities/InvokeLogLines.h"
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

TDispComponent::TDispComponent(TComponent* AnOwner, IDispatch* aDispatch) : TComponent(AnOwner), FDispatch(aDispatch)
{
}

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

void TDispComponent::InvokeHelper(DISPID aDispID, LONG aDispIDNamed, WORD Flags, std::vector<OleVariant> Indices,
                                  OleVariant aValue, ULONG& ArgErr, OleVariant& VarResult)
{
    VarResult.Clear();
    IDispatch& target = Target(aDispID);
    DISPID dispIDNamed = aDispIDNamed;
    ResetExceptInfo();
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

    UINT argErr = static_cast<UINT>(ArgErr);
    FHResult = target.Invoke(aDispID, GUID_NULL, LOCALE_SYSTEM_DEFAULT, Flags, &params, VarResult.Ptr(),
                             &FExceptInfo, &argErr);
    ArgErr = static_cast<ULONG>(argErr);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(InvokeHelperLine(aDispID, FHResult, aValue));
    CheckHResult();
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

void TDispComponent::PutProperty(DISPID aDispID, OleVariant anArg)
{
    IDispatch& target = Target(aDispID);
    DISPID dispIDNamed = DISPID_PROPERTYPUT;
    ResetExceptInfo();
    DISPPARAMS params{};
    // The server gets a copy: one that changes its argument in place cannot change the line.
    OleVariant localVariantArg = anArg;
    params.cArgs = 1;
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &dispIDNamed;
    params.rgvarg = localVariantArg.Ptr();
    FHResult = Invoke(target, aDispID, DISPATCH_PROPERTYPUT, params, nullptr, true);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(PutPropertyLine(aDispID, FHResult, anArg));
    CheckHResult();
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
    IDispatch& target = Target(aDispID);
    DISPPARAMS params{};
    FHResult = Invoke(target, aDispID, DISPATCH_METHOD, params, nullptr, false);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(CallProcedureLine(aDispID, FHResult));
    CheckHResult();
}

void TDispComponent::CallProcedure(DISPID aDispID, std::vector<OleVariant> Args)
{
    ULONG argErr = 0;
    OleVariant varResult;
    InvokeHelper(aDispID, 0, DISPATCH_METHOD, std::move(Args), OleVariant::Null(), argErr, varResult);
}

OleVariant TDispComponent::GetProperty(DISPID aDispID)
{
    IDispatch& target = Target(aDispID);
    ResetExceptInfo();
    DISPPARAMS params{};
    OleVariant holder;
    FHResult = Invoke(target, aDispID, DISPATCH_PROPERTYGET, params, holder.Ptr(), true);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(GetPropertyValueLine(aDispID, FHResult));
    CheckHResult();
    return holder; // whatever kind the server gave, handed over whole
}

void TDispComponent::GetProperty(DISPID aDispID, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    IDispatch& target = Target(aDispID);
    TPropVariant record{};
    ResultRecordGuard recordGuard(record);
    ResetExceptInfo();
    DISPPARAMS params{};
    FHResult = Invoke(target, aDispID, DISPATCH_PROPERTYGET, params, record.AsVariant(), true);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(GetPropertyLine(aDispID, FHResult));
    CheckHResult();
    TakeDispatchResult(record, aValue);
}

void TDispComponent::GetProperty(DISPID aDispID, Variant anIndex, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    IDispatch& target = Target(aDispID);
    TPropVariant record{};
    ResultRecordGuard recordGuard(record);
    DISPPARAMS params{};
    OleVariant index = OleVariant::FromVariant(anIndex);
    params.cArgs = 1;
    params.rgvarg = index.Ptr();
    FHResult = Invoke(target, aDispID, DISPATCH_PROPERTYGET, params, record.AsVariant(), false);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(GetPropertyIndexLine(aDispID, anIndex, FHResult));
    CheckHResult();
    TakeDispatchResult(record, aValue);
}

void TDispComponent::GetProperty(DISPID aDispID, LONG I1, LONG I2, ComPtr<IDispatch>& aValue)
{
    aValue.Reset();
    IDispatch& target = Target(aDispID);
    TPropVariant record{};
    ResultRecordGuard recordGuard(record);
    ResetExceptInfo();
    DISPPARAMS params{};
    std::array<OleVariant, 2> args{OleVariant::FromInt32(I2), OleVariant::FromInt32(I1)};
    params.cArgs = 2;
    params.rgvarg = args[0].Ptr();
    FHResult = Invoke(target, aDispID, DISPATCH_PROPERTYGET, params, record.AsVariant(), true);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(GetPropertyCellLine(aDispID, I1, I2, FHResult));
    CheckHResult();
    TakeDispatchResult(record, aValue);
}

ComPtr<IDispatch> TDispComponent::CallFunctionDisp(DISPID aDispID)
{
    ComPtr<IDispatch> result;
    IDispatch& target = Target(aDispID);
    TPropVariant record{};
    ResultRecordGuard recordGuard(record);
    DISPPARAMS params{};
    FHResult = Invoke(target, aDispID, DISPATCH_METHOD, params, record.AsVariant(), false);
    if (LogWanted()) [[unlikely]] // the line is built only when someone reads it
        LogMessage(CallFunctionDispLine(aDispID, FHResult));
    CheckHResult();
    TakeDispatchResult(record, result);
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
    case VT_NULL:
        return;
    case VT_DISPATCH:
        // The reference the server placed in the record becomes the caller's.
        aValue.Attach(aRecord.pdispVal);
        aRecord.pdispVal = nullptr;
        aRecord.vt = VT_EMPTY;
        return;
    default:
        throw Exception("unknown and unhandled result from GetProperty");
    }
}
