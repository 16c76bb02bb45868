#include "Server/Com/InvokeArguments.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/VariantCoercion.h"

namespace wbs::com {

InvokeArguments::InvokeArguments(const DISPPARAMS& aParams, MemberAccess anAccess) : mParams(aParams)
{
    if ((aParams.cArgs > 0 && aParams.rgvarg == nullptr) || aParams.cNamedArgs > aParams.cArgs ||
        (aParams.cNamedArgs > 0 && aParams.rgdispidNamedArgs == nullptr))
        throw DispatchFault(E_INVALIDARG);
    // The named arguments come first in rgvarg; the only name this server knows is the new
    // value of a property write.
    for (UINT slot = 0; slot < aParams.cNamedArgs; ++slot) {
        if (anAccess == kPut && aParams.rgdispidNamedArgs[slot] == DISPID_PROPERTYPUT && !mNewValueSlot)
            mNewValueSlot = slot;
        else
            throw DispatchFault(DISP_E_PARAMNOTFOUND, slot);
    }
    if (anAccess == kPut && !mNewValueSlot)
        throw DispatchFault(DISP_E_PARAMNOTFOUND);
    mPositionalCount = aParams.cArgs - aParams.cNamedArgs;
}

void InvokeArguments::ExpectAtMost(UINT aCount) const
{
    if (mPositionalCount > aCount)
        throw DispatchFault(DISP_E_BADPARAMCOUNT);
}

VARIANT InvokeArguments::Resolved(UINT aSlot) const
{
    const std::optional<VARIANT> value = ValueOf(Slot(aSlot));
    if (!value)
        Mismatch(aSlot);
    return *value;
}

void InvokeArguments::Mismatch(UINT aSlot) const
{
    throw DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
}

std::optional<VARIANT> InvokeArguments::Optional(UINT anIndex) const
{
    if (anIndex >= mPositionalCount)
        return std::nullopt;
    const VARIANT value = Resolved(SlotOf(anIndex));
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

LONG InvokeArguments::RequiredLong(UINT anIndex) const
{
    const std::optional<LONG> number = AsLong(Required(anIndex));
    if (!number)
        Mismatch(SlotOf(anIndex));
    return *number;
}

std::optional<LONG> InvokeArguments::OptionalLong(UINT anIndex) const
{
    const std::optional<VARIANT> value = Optional(anIndex);
    if (!value)
        return std::nullopt;
    const std::optional<LONG> number = AsLong(*value);
    if (!number)
        Mismatch(SlotOf(anIndex));
    return number;
}

std::optional<bool> InvokeArguments::OptionalBool(UINT anIndex) const
{
    const std::optional<VARIANT> value = Optional(anIndex);
    if (!value)
        return std::nullopt;
    const std::optional<bool> flag = AsBool(*value);
    if (!flag)
        Mismatch(SlotOf(anIndex));
    return flag;
}

std::string InvokeArguments::RequiredText(UINT anIndex) const
{
    const std::optional<std::string> text = AsText(Required(anIndex));
    if (!text)
        Mismatch(SlotOf(anIndex));
    return *text;
}

std::optional<std::string> InvokeArguments::OptionalText(UINT anIndex) const
{
    const std::optional<VARIANT> value = Optional(anIndex);
    if (!value)
        return std::nullopt;
    const std::optional<std::string> text = AsText(*value);
    if (!text)
        Mismatch(SlotOf(anIndex));
    return text;
}

VARIANT InvokeArguments::NewValue() const
{
    if (!mNewValueSlot)
        throw DispatchFault(DISP_E_PARAMNOTFOUND);
    return Resolved(*mNewValueSlot);
}

double InvokeArguments::NewDouble() const
{
    const std::optional<double> number = AsDouble(NewValue());
    if (!number)
        Mismatch(*mNewValueSlot);
    return *number;
}

LONG InvokeArguments::NewLong() const
{
    const std::optional<LONG> number = AsLong(NewValue());
    if (!number)
        Mismatch(*mNewValueSlot);
    return *number;
}

bool InvokeArguments::NewBool() const
{
    const std::optional<bool> flag = AsBool(NewValue());
    if (!flag)
        Mismatch(*mNewValueSlot);
    return *flag;
}

std::string InvokeArguments::NewText() const
{
    const std::optional<std::string> text = AsText(NewValue());
    if (!text)
        Mismatch(*mNewValueSlot);
    return *text;
}

} // namespace wbs::com
