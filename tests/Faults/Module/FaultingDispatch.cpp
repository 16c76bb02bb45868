/*
 * Stands between the client and one object of the server. Invoke numbers the call, decides whether
 * it reaches the inner object, lets AnswerFault alter the answer if the call is the chosen one,
 * and records what happened. CallInner wraps the objects that come back, so calls on them are
 * counted too. The plan, the call count and the disconnected state sit in the ledger, shared by
 * all wrappers.
 */
#include "tests/Faults/Module/FaultingDispatch.h"

#include "tests/Faults/Module/FaultAnswer.h"
#include "tests/Faults/Module/FaultLedger.h"
#include "tests/Faults/Module/ObjectWrapping.h"

namespace quillmark::faults {

IDispatch* FaultingDispatch::Wrap(IDispatch& anInner) { return new FaultingDispatch(anInner); }

IDispatch* FaultingDispatch::WrapTakingOver(IDispatch* anInner)
{
    // Null passes through, and an existing wrapper goes back with the reference the caller gave,
    // so an object is not wrapped twice.
    if (anInner == nullptr || FaultLedger::Instance().FindWrapper(anInner) != nullptr) {
        return anInner;
    }
    // Wrapping comes before the Release: the other way round, the last reference could go and
    // destroy the object.
    IDispatch* wrapper = Wrap(*anInner);
    anInner->Release(); // the wrapper holds its own reference now
    return wrapper;
}

FaultingDispatch::FaultingDispatch(IDispatch& anInner) : FInner(&anInner)
{
    FSerial = FaultLedger::Instance().WrapperCreated(*this);
}

FaultingDispatch::~FaultingDispatch() { FaultLedger::Instance().WrapperDestroyed(*this); }

HRESULT FaultingDispatch::GetTypeInfoCount(UINT* pctinfo)
{
    // The disconnected state is shared, so a fault on one object silences this method on every
    // wrapper. Only Invoke counts calls, so this one cannot be chosen itself.
    if (FaultLedger::Instance().Disconnected()) {
        return RPC_E_DISCONNECTED;
    }
    return FInner->GetTypeInfoCount(pctinfo);
}

HRESULT FaultingDispatch::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo)
{
    if (FaultLedger::Instance().Disconnected()) {
        return RPC_E_DISCONNECTED;
    }
    return FInner->GetTypeInfo(iTInfo, lcid, ppTInfo);
}

HRESULT FaultingDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId)
{
    if (FaultLedger::Instance().Disconnected()) {
        return RPC_E_DISCONNECTED;
    }
    return FInner->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
}

HRESULT FaultingDispatch::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    FaultLedger& ledger = FaultLedger::Instance();
    CallRecord record;
    // The number is taken before the inner call but the record is stored at the end, so if the
    // server calls back into a wrapper, the nested call has the higher number and the earlier
    // record.
    record.Number = ledger.BeginCall();
    record.Object = FSerial;
    record.DispId = dispIdMember;
    record.Flags = wFlags;
    record.Args = pDispParams == nullptr ? 0 : pDispParams->cArgs;
    record.NamedArgs = pDispParams == nullptr ? 0 : pDispParams->cNamedArgs;
    record.WantsResult = pVarResult != nullptr;
    record.PassesExceptInfo = pExcepInfo != nullptr;

    // Read before this call can itself disconnect. With kind disconnected and call 3, call 3 is
    // the chosen one and call 4 is the first to see true here.
    const bool disconnectedBefore = ledger.Disconnected();
    const bool chosen = !disconnectedBefore && ledger.IsChosen(record.Number);
    // This stands as the answer when the inner object is not called; for an hresult fault
    // AnswerFault then replaces it with E_FAIL.
    HRESULT answer = RPC_E_DISCONNECTED;
    if (!disconnectedBefore && (!chosen || CallsInnerFirst(ledger.Kind()))) {
        answer = CallInner(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
        record.InnerCalled = true;
        if (pVarResult != nullptr) {
            // Noted before AnswerFault runs, which may clear the variant. CallInner has already
            // wrapped the result, so an object in it can be looked up by its wrapper.
            record.InnerResultVt = pVarResult->vt;
            if (pVarResult->vt == VT_DISPATCH) {
                if (const FaultingDispatch* made = ledger.FindWrapper(pVarResult->pdispVal)) {
                    record.NewObject = made->Serial();
                }
            }
        }
    }
    if (chosen) {
        if (ledger.Kind() == FaultKind::Disconnected) {
            ledger.Disconnect();
        }
        if (ledger.Kind() == FaultKind::Keep) {
            KeepAnswerOrSelf(pVarResult);
        }
        answer = AnswerFault(ledger.Kind(), record.Number, answer, pVarResult, pExcepInfo, record.Delivered);
    }
    record.Faulted = chosen || disconnectedBefore;
    record.Delivered = record.Delivered || disconnectedBefore;
    record.Answer = answer;
    ledger.Record(record);
    return answer;
}

void FaultingDispatch::KeepAnswerOrSelf(const VARIANT* pVarResult) const
{
    FaultLedger& ledger = FaultLedger::Instance();
    const FaultingDispatch* answered = nullptr;
    if (pVarResult != nullptr && pVarResult->vt == VT_DISPATCH) {
        answered = ledger.FindWrapper(pVarResult->pdispVal);
    }
    // The reference goes on the server's object, not on the wrapper, so the wrapper can still die
    // when the client lets go and the leak shows in the inner module.
    ledger.Keep(*(answered != nullptr ? answered : this)->Inner());
}

HRESULT FaultingDispatch::CallInner(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    InnerArguments arguments(pDispParams);
    const HRESULT answer =
        FInner->Invoke(dispIdMember, riid, lcid, wFlags, arguments.Get(), pVarResult, pExcepInfo, puArgErr);
    // Objects the server puts into the arguments exist only after the call. This and the wrapping
    // of the result run even when the call failed.
    arguments.WrapObjectsPlacedByServer();
    if (pVarResult != nullptr) {
        WrapOwnedVariant(*pVarResult);
    }
    return answer;
}

} // namespace quillmark::faults
