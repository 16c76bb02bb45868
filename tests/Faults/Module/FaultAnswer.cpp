/*
 * Turns the inner object's answer to the chosen call into the planned fault. Kinds that need no
 * change to the result return straight from the switch, while the three that replace it fall out
 * to the code below. There the inner result is released before its substitute goes in, so nothing
 * the server handed out leaks.
 */
#include "tests/Faults/Module/FaultAnswer.h"

#include <string>

namespace quillmark::faults {
namespace {

// SysFreeString ignores null, so unset texts are fine, but the record must have been initialised.
// Zeroing it afterwards keeps the freed pointers from being freed a second time.
void ClearExceptInfo(EXCEPINFO& anInfo)
{
    SysFreeString(anInfo.bstrSource);
    SysFreeString(anInfo.bstrDescription);
    SysFreeString(anInfo.bstrHelpFile);
    anInfo = EXCEPINFO{};
}

BSTR NewBstr(const std::string& anAscii)
{
    // Each char becomes one UTF-16 unit, which is right for ASCII only.
    std::u16string wide(anAscii.begin(), anAscii.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void FillExceptInfo(EXCEPINFO& anInfo, unsigned long aCall)
{
    ClearExceptInfo(anInfo); // the inner object may have filled it already
    anInfo.bstrSource = SysAllocString(kInjectedSource);
    anInfo.bstrDescription = NewBstr("Injected failure of call " + std::to_string(aCall));
    anInfo.scode = kInjectedSCode;
}

// Drops what the inner object answered (a wrapped object is released with it).
void DropResult(VARIANT* aResult)
{
    if (aResult != nullptr) {
        VariantClear(aResult);
        VariantInit(aResult);
    }
}

} // namespace

HRESULT AnswerFault(FaultKind aKind, unsigned long aCall, HRESULT anInnerAnswer, VARIANT* aResult,
                    EXCEPINFO* anExceptInfo, bool& aDelivered)
{
    aDelivered = true;
    switch (aKind) {
    case FaultKind::None: aDelivered = false; return anInnerAnswer;
    case FaultKind::HResult: return E_FAIL;
    case FaultKind::Disconnected: return RPC_E_DISCONNECTED;
    case FaultKind::Keep: return anInnerAnswer; // the reference kept is the fault (FaultingDispatch keeps it)
    case FaultKind::Exception:
        DropResult(aResult);
        if (anExceptInfo != nullptr) {
            FillExceptInfo(*anExceptInfo, aCall);
        }
        return DISP_E_EXCEPTION;
    case FaultKind::WrongKindBstr:
    case FaultKind::Null:
    case FaultKind::Empty: break;
    }
    if (aResult == nullptr) {
        aDelivered = false;
        return anInnerAnswer;
    }
    // This leaves the variant VT_EMPTY, which is already the whole Empty fault, so that kind has
    // no branch below.
    DropResult(aResult);
    if (aKind == FaultKind::WrongKindBstr) {
        aResult->vt = VT_BSTR;
        aResult->bstrVal = SysAllocString(u"garbage");
    } else if (aKind == FaultKind::Null) {
        aResult->vt = VT_NULL;
    }
    // The caller is about to see S_OK, so texts left by an inner failure are freed here.
    if (anExceptInfo != nullptr && anInnerAnswer != S_OK) {
        ClearExceptInfo(*anExceptInfo);
    }
    return S_OK;
}

} // namespace quillmark::faults
