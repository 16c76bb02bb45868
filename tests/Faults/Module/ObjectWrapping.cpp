/*
 * Swaps COM object pointers between a server and its caller while keeping reference counts
 * balanced. For one call, an InnerArguments notes what each by-reference argument holds, offers
 * Get() for the server, and afterwards compares the caller's storage with those notes to find what
 * the server stored. WrapOwnedVariant handles results, and also variants changed through an
 * argument. Both rely on the ledger to recognise wrappers, and the caller's argument block must
 * outlive the InnerArguments because only its address is kept.
 */
#include "tests/Faults/Module/ObjectWrapping.h"

#include "tests/Faults/Module/FaultLedger.h"
#include "tests/Faults/Module/FaultingDispatch.h"

namespace quillmark::faults {
namespace {

constexpr VARTYPE kByRefDispatch = VT_BYREF | VT_DISPATCH;
constexpr VARTYPE kByRefUnknown = VT_BYREF | VT_UNKNOWN;
constexpr VARTYPE kByRefVariant = VT_BYREF | VT_VARIANT;

bool IsWrapper(const void* anInterface) { return FaultLedger::Instance().FindWrapper(anInterface) != nullptr; }

// An object given as VT_UNKNOWN: its wrapper when it offers IDispatch, else the object itself.
IUnknown* WrapUnknownTakingOver(IUnknown* anObject)
{
    if (anObject == nullptr || IsWrapper(anObject)) {
        return anObject;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(anObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || dispatch == nullptr) {
        return anObject;
    }
    // The successful query added a count of its own, which the wrapper takes over. The count
    // handed in is therefore surplus, and keeping it would leak the object.
    anObject->Release();
    return FaultingDispatch::WrapTakingOver(dispatch);
}

bool HoldsObject(const VARIANT& aValue)
{
    // Dropping the flag lets one test cover both forms: 0x4009 (by-reference dispatch) becomes 9,
    // which is VT_DISPATCH.
    const VARTYPE kind = aValue.vt & ~VT_BYREF;
    return kind == VT_DISPATCH || kind == VT_UNKNOWN;
}

} // namespace

void WrapOwnedVariant(VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_DISPATCH: aValue.pdispVal = FaultingDispatch::WrapTakingOver(aValue.pdispVal); break;
    case VT_UNKNOWN: aValue.punkVal = WrapUnknownTakingOver(aValue.punkVal); break;
    case kByRefDispatch: {
        IDispatch* referred = aValue.ppdispVal == nullptr ? nullptr : *aValue.ppdispVal;
        if (referred != nullptr) {
            // The count behind the reference belongs to the server's storage, so the new value
            // needs one of its own before the wrapper takes it over.
            referred->AddRef();
        }
        aValue.vt = VT_DISPATCH;
        aValue.pdispVal = FaultingDispatch::WrapTakingOver(referred);
        break;
    }
    case kByRefUnknown: {
        IUnknown* referred = aValue.ppunkVal == nullptr ? nullptr : *aValue.ppunkVal;
        if (referred != nullptr) {
            referred->AddRef();
        }
        aValue.vt = VT_UNKNOWN;
        aValue.punkVal = WrapUnknownTakingOver(referred);
        break;
    }
    case kByRefVariant:
        if (aValue.pvarVal != nullptr && HoldsObject(*aValue.pvarVal)) {
            VARIANT own;
            VariantInit(&own);
            // VariantCopyInd follows a by-reference object and adds a count, so the copy is a
            // plain VT_DISPATCH or VT_UNKNOWN and the recursion goes one level deep. If copying
            // fails, the result stays as it was.
            if (SUCCEEDED(VariantCopyInd(&own, aValue.pvarVal))) {
                WrapOwnedVariant(own);
                // A bitwise move: the count passes to aValue, so own must not be cleared.
                aValue = own;
            }
        }
        break;
    default: break;
    }
}

InnerArguments::InnerArguments(DISPPARAMS* aCallerParams) : FCaller(aCallerParams)
{
    if (FCaller == nullptr || FCaller->rgvarg == nullptr) {
        return;
    }
    FBefore.reserve(FCaller->cArgs);
    for (UINT index = 0; index < FCaller->cArgs; ++index) {
        const VARIANT& argument = FCaller->rgvarg[index];
        // Noted for every argument, even when nothing is unwrapped, so that indexes match the
        // caller's array after the call.
        FBefore.push_back(Observe(argument));
        if ((argument.vt == VT_DISPATCH || argument.vt == VT_UNKNOWN) && IsWrapper(argument.punkVal)) {
            FUnwrapped = true;
        }
    }
    if (!FUnwrapped) {
        return;
    }
    // By-reference entries keep their pointers in the copy, so the server still writes into the
    // caller's storage. The caller's own array keeps its wrappers.
    FUnwrappedArgs.assign(FCaller->rgvarg, FCaller->rgvarg + FCaller->cArgs);
    for (VARIANTARG& argument : FUnwrappedArgs) {
        if (argument.vt == VT_DISPATCH || argument.vt == VT_UNKNOWN) {
            if (const FaultingDispatch* wrapper = FaultLedger::Instance().FindWrapper(argument.punkVal)) {
                argument.pdispVal = wrapper->Inner();
            }
        }
    }
    FUnwrappedParams = *FCaller;
    FUnwrappedParams.rgvarg = FUnwrappedArgs.data();
}

DISPPARAMS* InnerArguments::Get() noexcept { return FUnwrapped ? &FUnwrappedParams : FCaller; }

InnerArguments::ByRefBefore InnerArguments::Observe(const VARIANT& anArgument)
{
    ByRefBefore before;
    if ((anArgument.vt == kByRefDispatch || anArgument.vt == kByRefUnknown) && anArgument.ppunkVal != nullptr) {
        before.Object = *anArgument.ppunkVal;
    } else if (anArgument.vt == kByRefVariant && anArgument.pvarVal != nullptr) {
        before.PointeeVt = anArgument.pvarVal->vt;
        if (anArgument.pvarVal->vt == VT_DISPATCH || anArgument.pvarVal->vt == VT_UNKNOWN) {
            before.Object = anArgument.pvarVal->punkVal;
        }
    }
    return before;
}

void InnerArguments::WrapObjectsPlacedByServer()
{
    for (std::size_t index = 0; index < FBefore.size(); ++index) {
        VARIANT& argument = FCaller->rgvarg[index];
        const ByRefBefore& before = FBefore[index];
        // An unchanged pointer is what the caller put there, so it is left alone.
        if (argument.vt == kByRefDispatch && argument.ppdispVal != nullptr && *argument.ppdispVal != before.Object) {
            *argument.ppdispVal = FaultingDispatch::WrapTakingOver(*argument.ppdispVal);
        } else if (argument.vt == kByRefUnknown && argument.ppunkVal != nullptr &&
                   *argument.ppunkVal != before.Object) {
            *argument.ppunkVal = WrapUnknownTakingOver(*argument.ppunkVal);
        } else if (argument.vt == kByRefVariant && argument.pvarVal != nullptr) {
            VARIANT& referred = *argument.pvarVal;
            // With VT_EMPTY before and VT_DISPATCH now, the type alone shows the change. The
            // pointer is compared only for object types, since otherwise the union holds something
            // else.
            const bool changed =
                referred.vt != before.PointeeVt ||
                ((referred.vt == VT_DISPATCH || referred.vt == VT_UNKNOWN) && referred.punkVal != before.Object);
            if (changed && (referred.vt == VT_DISPATCH || referred.vt == VT_UNKNOWN)) {
                WrapOwnedVariant(referred);
            }
        }
    }
}

} // namespace quillmark::faults
