// The ways the fault-injecting module can answer the one chosen call of a run.
#pragma once

#include <optional>
#include <string_view>

namespace quillmark::faults {

enum class FaultKind {
    None,          // every call passes through unchanged
    HResult,       // E_FAIL; the inner object is not called
    Exception,     // DISP_E_EXCEPTION with a filled EXCEPINFO, after the inner object acted
    WrongKindBstr, // success, but the result replaced by the VT_BSTR "garbage"
    Null,          // success, but the result replaced by VT_NULL
    Empty,         // success, but the result replaced by VT_EMPTY
    Disconnected,  // RPC_E_DISCONNECTED from this call on, for every call; nothing reaches the inner object
    Keep,          // the call answers as the server did, but the module keeps a reference of its own on the
                   // object the answer carries (the called object when it carries none) and never gives it
                   // back while the module is loaded: the leak a forgotten Release makes
};

std::optional<FaultKind> ParseFaultKind(std::string_view aName);
std::string_view FaultKindName(FaultKind aKind);

// Whether the inner object is called before the fault is answered, so the server
// acted and only its answer is lost or changed.
bool CallsInnerFirst(FaultKind aKind);

// Whether the fault only replaces the result, so it cannot show on a call that asks for none.
bool ReplacesResult(FaultKind aKind);

} // namespace quillmark::faults
