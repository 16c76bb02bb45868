#pragma once
// The arguments of one Invoke, bound as a late-bound server binds them: positional arguments
// arrive in reverse order in rgvarg, a property write's new value is the one named
// DISPID_PROPERTYPUT, a left-out optional argument is VT_ERROR/DISP_E_PARAMNOTFOUND, and every
// argument may be VT_BYREF. Index 0 is the first argument in source order. Misfits throw
// DispatchFault with the HRESULT and, where one argument is at fault, its rgvarg index.

#include "Platform/Ole/Ole.h"
#include "Server/Com/Member.h"

#include <optional>
#include <string>

namespace wbs::com {

class InvokeArguments {
public:
    InvokeArguments(const DISPPARAMS& aParams, MemberAccess anAccess);

    UINT PositionalCount() const noexcept { return mPositionalCount; }
    // DISP_E_BADPARAMCOUNT when more positional arguments came than the member takes.
    void ExpectAtMost(UINT aCount) const;

    // The argument as given (by reference resolved), or nothing when absent or left out.
    std::optional<VARIANT> Optional(UINT anIndex) const;
    // DISP_E_PARAMNOTOPTIONAL when absent or left out.
    VARIANT Required(UINT anIndex) const;

    LONG RequiredLong(UINT anIndex) const;
    std::optional<LONG> OptionalLong(UINT anIndex) const;
    std::optional<bool> OptionalBool(UINT anIndex) const;
    std::string RequiredText(UINT anIndex) const;
    std::optional<std::string> OptionalText(UINT anIndex) const;

    // The new value of a property write.
    VARIANT NewValue() const;
    double NewDouble() const;
    LONG NewLong() const;
    bool NewBool() const;
    std::string NewText() const;

    // Where argument anIndex sits in rgvarg, as puArgErr reports it.
    UINT SlotOf(UINT anIndex) const noexcept { return mParams.cArgs - 1 - anIndex; }

private:
    const VARIANT& Slot(UINT aSlot) const noexcept { return mParams.rgvarg[aSlot]; }
    VARIANT Resolved(UINT aSlot) const;
    [[noreturn]] void Mismatch(UINT aSlot) const;

    const DISPPARAMS& mParams;
    UINT mPositionalCount = 0;
    std::optional<UINT> mNewValueSlot;
};

} // namespace wbs::com
