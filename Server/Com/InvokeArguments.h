#pragma once
// The arguments of one Invoke, bound to a member's parameters as a late-bound server binds them:
// positional arguments arrive in reverse order in rgvarg and fill the parameters from the first
// on; named ones come first in rgvarg and name their parameter by its position (the DISPID
// GetIDsOfNames gave); a property write's new value is the one named DISPID_PROPERTYPUT; a
// left-out optional argument is VT_ERROR/DISP_E_PARAMNOTFOUND; every argument may be VT_BYREF.
// Parameter index 0 is the first parameter. Misfits throw DispatchFault with the HRESULT and,
// where one argument is at fault, its rgvarg index.

#include "Platform/Ole/Ole.h"
#include "Server/Com/Member.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wbs::com {

// Which positional arguments of a call a binding takes, in source order: a call whose member
// answers an object passes the ones past the member's own parameters on to that object's
// default member ("Worksheets(1)").
struct PositionalRange {
    UINT first = 0;
    UINT count = 0;
};

class InvokeArguments {
public:
    // E_INVALIDARG for a block whose counts and pointers disagree.
    static void Validate(const DISPPARAMS& aParams);
    // The named arguments (first in rgvarg) and the positional ones after them. Before Validate
    // too no count reaches past rgvarg: names without their DISPIDs count as none, and no more
    // are named than the block holds.
    static UINT NamedCount(const DISPPARAMS& aParams) noexcept
    {
        return aParams.rgdispidNamedArgs == nullptr ? 0 : std::min(aParams.cNamedArgs, aParams.cArgs);
    }
    static UINT PositionalCount(const DISPPARAMS& aParams) noexcept { return aParams.cArgs - NamedCount(aParams); }
    // The rgvarg index of the named DISPID_PROPERTYPUT argument, if there is one.
    static std::optional<UINT> NewValueSlot(const DISPPARAMS& aParams) noexcept;

    // With aBindNamed the named arguments are aMember's; otherwise they belong to the member the
    // call named first and are left alone. A property write (kPut) takes the new value.
    InvokeArguments(const DISPPARAMS& aParams, const Member& aMember, MemberAccess anAccess,
                    PositionalRange aPositional, bool aBindNamed);

    // Whether parameter anIndex was given (and not left out).
    bool Has(UINT anIndex) const;
    // Whether any parameter was given.
    bool Any() const;

    // The argument as given (by reference resolved), or nothing when absent or left out.
    std::optional<VARIANT> Optional(UINT anIndex) const;
    // DISP_E_PARAMNOTOPTIONAL when absent or left out.
    VARIANT Required(UINT anIndex) const;
    // A copy of the argument, an object replaced by its default value, for a parameter that takes
    // a number or a text (an index, a name); a type mismatch for an object without one.
    quillmark::ole::UniqueVariant RequiredValue(UINT anIndex) const;

    LONG RequiredLong(UINT anIndex) const;
    std::optional<LONG> OptionalLong(UINT anIndex) const;
    std::optional<double> OptionalDouble(UINT anIndex) const;
    std::optional<bool> OptionalBool(UINT anIndex) const;
    std::string RequiredText(UINT anIndex) const;
    std::optional<std::string> OptionalText(UINT anIndex) const;

    // The new value of a property write.
    VARIANT NewValue() const;
    double NewDouble() const;
    LONG NewLong() const;
    bool NewBool() const;
    std::string NewText() const;
    // Where the new value sits in rgvarg, as puArgErr reports it.
    UINT NewValueSlot() const noexcept { return mNewValueSlot.value_or(0); }

    // Where parameter anIndex sits in rgvarg, as puArgErr reports it.
    UINT SlotOf(UINT anIndex) const noexcept;
    // A type mismatch of parameter anIndex.
    [[noreturn]] void Mismatch(UINT anIndex) const;

private:
    static constexpr std::int16_t kAbsent = -1;

    const VARIANT& Slot(UINT aSlot) const noexcept { return mParams.rgvarg[aSlot]; }
    VARIANT Resolved(UINT aSlot) const;
    void Bind(UINT aParameter, UINT aSlot);

    const DISPPARAMS& mParams;
    std::size_t mParameterCount = 0;
    std::array<std::int16_t, kMaxParameters> mSlots{};
    std::optional<UINT> mNewValueSlot;
};

} // namespace wbs::com
