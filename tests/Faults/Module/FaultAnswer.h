// How the chosen call is answered for each fault kind.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Faults/Module/FaultKind.h"

namespace quillmark::faults {

// The SCode and texts a failing server puts into the exception record.
inline constexpr SCODE kInjectedSCode = static_cast<SCODE>(0x800A03EC);
inline constexpr const OLECHAR* kInjectedSource = u"Quillmark Fault Injecting Server";

// Rewrites the answer of call aCall; anInnerAnswer is what the inner object returned (or
// RPC_E_DISCONNECTED when it was not called). aDelivered tells whether the caller sees a
// difference: a replaced result cannot show when no result variant was passed.
HRESULT AnswerFault(FaultKind aKind, unsigned long aCall, HRESULT anInnerAnswer, VARIANT* aResult,
                    EXCEPINFO* anExceptInfo, bool& aDelivered);

} // namespace quillmark::faults
