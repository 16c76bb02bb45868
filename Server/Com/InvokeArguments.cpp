/*
 * Binds the arguments of one call to parameter positions in the constructor and converts them only
 * when asked. mSlots keeps an rgvarg index or kAbsent for each parameter; the typed getters reach
 * the argument through Optional, Required or NewValue, which resolve it again on every read, and
 * turn a failed conversion into a type mismatch carrying the slot. The argument block is held by
 * reference and indexed unchecked, so it must outlive this object and have passed Validate first.
 */
#include "Server/Com/InvokeArguments.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/VariantCoercion.h"

#include <limits>

namespace wbs::com {
namespace {

[[noreturn]] void MismatchAt(UINT aSlot) { throw DispatchFault(DISP_E_TYPEMISMATCH, aSlot); }

// Keeps two cases apart: an argument that was left out gives nothing, while one that is there but
// does not convert throws.
template <class T, class Convert>
std::optional<T> Converted(const InvokeArguments& anArguments, UINT anIndex, Convert aConvert)
{
    const std::optional<VARIANT> value = anArguments.Optional(anIndex);
    if (!value)
        return std::nullopt;
    std::optional<T> converted = aConvert(*value);
    if (!converted)
        anArguments.Mismatch(anIndex);
    return converted;
}

} // namespace

// An empty block may have a null rgvarg. One argument with two names is refused, as names are a
// subset of the arguments.
void InvokeArguments::Validate(const DISPPARAMS& aParams)
{
    if ((aParams.cArgs > 0 && aParams.rgvarg == nullptr) || aParams.cNamedArgs > aParams.cArgs ||
        (aParams.cNamedArgs > 0 && aParams.rgdispidNamedArgs == nullptr))
        throw DispatchFault(E_INVALIDARG);
}

// The position among the names is also the rgvarg index, because named arguments lead rgvarg. The
// name pointer is not checked here.
std::optional<UINT> InvokeArguments::NewValueSlot(const DISPPARAMS& aParams) noexcept
{
    for (UINT slot = 0; slot < aParams.cNamedArgs; ++slot)
        if (aParams.rgdispidNamedArgs[slot] == DISPID_PROPERTYPUT)
            return slot;
    return std::nullopt;
}

InvokeArguments::InvokeArguments(const DISPPARAMS& aParams, const Member& aMember, MemberAccess anAccess,
                                 PositionalRange aPositional, bool aBindNamed)
    : mParams(aParams), mParameterCount(aMember.parameters.size())
{
    // Needed because mSlots starts out as zeros, and 0 is a valid rgvarg index.
    mSlots.fill(kAbsent);
    if (aPositional.count > mParameterCount)
        throw DispatchFault(DISP_E_BADPARAMCOUNT);
    // With three positional arguments and no named ones, a range from 0 binds parameter 0 to slot
    // 2 and parameter 1 to slot 1; a range from 1 binds parameter 0 to slot 1. The range must stay
    // within the positional arguments, or it would run into the named slots.
    for (UINT index = 0; index < aPositional.count; ++index)
        Bind(index, aParams.cArgs - 1 - (aPositional.first + index));
    // The named arguments come first in rgvarg.
    for (UINT slot = 0; slot < aParams.cNamedArgs; ++slot) {
        const DISPID name = aParams.rgdispidNamedArgs[slot];
        if (name == DISPID_PROPERTYPUT) {
            // A read that passes one on to a write takes no new value itself.
            if (anAccess != kPut)
                continue;
            if (mNewValueSlot)
                throw DispatchFault(DISP_E_PARAMNOTFOUND, slot);
            mNewValueSlot = slot;
        } else if (aBindNamed) {
            // The bounds are tested before name indexes mSlots. The last test refuses a parameter
            // already filled by position or by an earlier name.
            if (name < 0 || static_cast<std::size_t>(name) >= mParameterCount || mSlots[name] != kAbsent)
                throw DispatchFault(DISP_E_PARAMNOTFOUND, slot);
            Bind(static_cast<UINT>(name), slot);
        }
    }
    if (anAccess == kPut && !mNewValueSlot)
        throw DispatchFault(DISP_E_PARAMNOTFOUND);
    // Required parameters are the leading ones. Has looks at the resolved value, so a required
    // argument passed as the left-out marker is refused as well.
    for (UINT index = 0; index < aMember.required; ++index)
        if (!Has(index))
            throw DispatchFault(DISP_E_PARAMNOTOPTIONAL);
}

void InvokeArguments::Bind(UINT aParameter, UINT aSlot)
{
    // Slots are stored as signed 16-bit numbers with -1 for absent, so an index above 32767 would
    // not survive the cast.
    if (aSlot > static_cast<UINT>(std::numeric_limits<std::int16_t>::max()))
        throw DispatchFault(DISP_E_BADPARAMCOUNT); // no member takes a call of that many arguments
    mSlots[aParameter] = static_cast<std::int16_t>(aSlot);
}

// Answers 0 for an unbound parameter too, so 0 alone does not prove that an argument was given.
UINT InvokeArguments::SlotOf(UINT anIndex) const noexcept
{
    return anIndex < mParameterCount && mSlots[anIndex] != kAbsent ? static_cast<UINT>(mSlots[anIndex]) : 0;
}

void InvokeArguments::Mismatch(UINT anIndex) const { MismatchAt(SlotOf(anIndex)); }

VARIANT InvokeArguments::Resolved(UINT aSlot) const
{
    const std::optional<VARIANT> value = ValueOf(Slot(aSlot));
    if (!value)
        MismatchAt(aSlot);
    return *value;
}

bool InvokeArguments::Has(UINT anIndex) const { return Optional(anIndex).has_value(); }

bool InvokeArguments::Any() const
{
    for (UINT index = 0; index < mParameterCount; ++index)
        if (Has(index))
            return true;
    return false;
}

// The value is resolved before the test for the left-out marker. A reference that cannot be
// resolved throws instead of counting as absent.
std::optional<VARIANT> InvokeArguments::Optional(UINT anIndex) const
{
    if (anIndex >= mParameterCount || mSlots[anIndex] == kAbsent)
        return std::nullopt;
    const VARIANT value = Resolved(static_cast<UINT>(mSlots[anIndex]));
    if (IsMissing(value))
        return std::nullopt;
    return value;
}

VARIANT InvokeArguments::Required(UINT anIndex) const
{
    const std::optional<VARIANT> value = Optional(anIndex);
    if (!value)
        throw DispatchFault(DISP_E_PARAMNOTOPTIONAL);
    return *value;
}

// Unlike Required, this hands back a variant that owns its content, so it does not depend on the
// caller's argument staying unchanged.
quillmark::ole::UniqueVariant InvokeArguments::RequiredValue(UINT anIndex) const
{
    const VARIANT value = Required(anIndex);
    if (value.vt == VT_DISPATCH) {
        std::optional<quillmark::ole::UniqueVariant> byDefault = DefaultValueOf(value);
        if (!byDefault)
            Mismatch(anIndex);
        return std::move(*byDefault);
    }
    quillmark::ole::UniqueVariant copy;
    // Some Windows headers declare the source without const; VariantCopy does not change it.
    if (FAILED(VariantCopy(copy.Get(), const_cast<VARIANT*>(&value))))
        Mismatch(anIndex);
    return copy;
}

LONG InvokeArguments::RequiredLong(UINT anIndex) const
{
    const std::optional<LONG> number = AsLong(Required(anIndex));
    if (!number)
        Mismatch(anIndex);
    return *number;
}

std::optional<LONG> InvokeArguments::OptionalLong(UINT anIndex) const
{
    return Converted<LONG>(*this, anIndex, [](const VARIANT& aValue) { return AsLong(aValue); });
}

std::optional<double> InvokeArguments::OptionalDouble(UINT anIndex) const
{
    return Converted<double>(*this, anIndex, [](const VARIANT& aValue) { return AsDouble(aValue); });
}

std::optional<bool> InvokeArguments::OptionalBool(UINT anIndex) const
{
    return Converted<bool>(*this, anIndex, [](const VARIANT& aValue) { return AsBool(aValue); });
}

std::string InvokeArguments::RequiredText(UINT anIndex) const
{
    const std::optional<std::string> text = AsText(Required(anIndex));
    if (!text)
        Mismatch(anIndex);
    return *text;
}

std::optional<std::string> InvokeArguments::OptionalText(UINT anIndex) const
{
    return Converted<std::string>(*this, anIndex, [](const VARIANT& aValue) { return AsText(aValue); });
}

// A binding for anything but kPut never records a new value, so asking for one there throws.
VARIANT InvokeArguments::NewValue() const
{
    if (!mNewValueSlot)
        throw DispatchFault(DISP_E_PARAMNOTFOUND);
    return Resolved(*mNewValueSlot);
}

// NewValue has already thrown if there is no slot, which makes the dereference below valid; the
// other typed new-value getters rely on this too.
double InvokeArguments::NewDouble() const
{
    const std::optional<double> number = AsDouble(NewValue());
    if (!number)
        MismatchAt(*mNewValueSlot);
    return *number;
}

LONG InvokeArguments::NewLong() const
{
    const std::optional<LONG> number = AsLong(NewValue());
    if (!number)
        MismatchAt(*mNewValueSlot);
    return *number;
}

bool InvokeArguments::NewBool() const
{
    const std::optional<bool> flag = AsBool(NewValue());
    if (!flag)
        MismatchAt(*mNewValueSlot);
    return *flag;
}

std::string InvokeArguments::NewText() const
{
    const std::optional<std::string> text = AsText(NewValue());
    if (!text)
        MismatchAt(*mNewValueSlot);
    return *text;
}

} // namespace wbs::com
