/*
 * Remembers the outermost recorded call of each thread and turns it into text when a created
 * object asks for it. Begin registers a CallUnderWay in tCurrent, CurrentCreatingCall has CallText
 * format it on the first request and keeps the string in mText, and End clears the pointer. The
 * name, member and arguments are kept as views and pointers, so they must outlive the
 * CallUnderWay.
 */
#include "Server/Com/CreatingCall.h"

#include "Server/Com/InvokeArguments.h"
#include "Server/Com/WideText.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace wbs::com {
namespace {

// Each thread has its own, so no lock is needed. The destructor of the registered call resets it,
// so it does not dangle.
thread_local CallUnderWay* tCurrent = nullptr;

// Texts longer than these are cut, so that a call with a page of text as its argument still
// gives a line.
constexpr std::size_t kMaxArgumentText = 40;
constexpr std::size_t kMaxCallText = 120;
constexpr std::string_view kCut = "...";

// Limits are in UTF-8 bytes and include the dots: 50 ASCII bytes with a limit of 40 become 37 and
// "...". aLimit must be at least 3, or the subtraction below wraps.
std::string CutShort(std::string aText, std::size_t aLimit)
{
    if (aText.size() <= aLimit)
        return aText;
    std::size_t end = aLimit - kCut.size();
    // aText[end] is the first byte dropped. If it continues a character, the cut moves back to
    // that character's lead byte, which is then dropped too.
    while (end > 0 && (static_cast<unsigned char>(aText[end]) & 0xC0) == 0x80) // not inside a character
        --end;
    aText.resize(end);
    return aText.append(kCut);
}

// The %g form drops trailing zeros, so 5.0 reads "5".
std::string NumberText(double aValue, int aDigits)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", aDigits, aValue);
    return text;
}

std::string ErrorText(SCODE aCode)
{
    char text[24];
    std::snprintf(text, sizeof text, "Error %08" PRIX32, static_cast<std::uint32_t>(aCode));
    return text;
}

// A text as a script writes it: in double quotes, a quote inside doubled.
std::string Quoted(BSTR aText)
{
    std::string text = "\"";
    // Cutting comes before doubling, so a doubled quote is not split here and the closing quote is
    // kept; the result may exceed the limit.
    for (const char character : CutShort(Utf8FromBstr(aText), kMaxArgumentText)) {
        text += character;
        if (character == '"')
            text += '"';
    }
    return text + "\"";
}

// The argument's value by itself: by-reference arguments are shown as the value they refer to.
std::string ValueText(VARTYPE aType, const void* aValue)
{
    switch (aType) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I1: return std::to_string(*static_cast<const signed char*>(aValue));
    case VT_UI1: return std::to_string(*static_cast<const unsigned char*>(aValue));
    case VT_I2: return std::to_string(*static_cast<const SHORT*>(aValue));
    case VT_UI2: return std::to_string(*static_cast<const USHORT*>(aValue));
    case VT_I4: return std::to_string(*static_cast<const LONG*>(aValue));
    case VT_UI4: return std::to_string(*static_cast<const ULONG*>(aValue));
    case VT_INT: return std::to_string(*static_cast<const INT*>(aValue));
    case VT_UINT: return std::to_string(*static_cast<const UINT*>(aValue));
    case VT_I8: return std::to_string(*static_cast<const LONGLONG*>(aValue));
    case VT_UI8: return std::to_string(*static_cast<const ULONGLONG*>(aValue));
    // Seven digits hide the noise of widening: 0.1 as a FLOAT reads "0.1", where 15 digits would
    // show 0.100000001490116.
    case VT_R4: return NumberText(static_cast<double>(*static_cast<const FLOAT*>(aValue)), 7);
    case VT_R8:
    case VT_DATE: return NumberText(*static_cast<const DOUBLE*>(aValue), 15);
    // CY holds ten-thousandths in an integer: 125000 reads "12.5".
    case VT_CY: return NumberText(static_cast<double>(static_cast<const CY*>(aValue)->int64) / 10000.0, 19);
    case VT_BOOL: return *static_cast<const VARIANT_BOOL*>(aValue) != VARIANT_FALSE ? "True" : "False";
    case VT_BSTR: return Quoted(*static_cast<const BSTR*>(aValue));
    case VT_ERROR: return ErrorText(*static_cast<const SCODE*>(aValue));
    case VT_DISPATCH:
    case VT_UNKNOWN: return "object";
    default: return (aType & VT_ARRAY) != 0 ? "array" : "?";
    }
}

// An empty string means the argument was left out, and CallText relies on that; an empty text
// argument still gives its two quotes.
std::string ArgumentText(const VARIANT& anArgument)
{
    if (anArgument.vt == VT_ERROR && anArgument.scode == DISP_E_PARAMNOTFOUND)
        return {}; // left out
    if ((anArgument.vt & VT_BYREF) == 0)
        return ValueText(anArgument.vt, &anArgument.llVal);
    if (anArgument.byref == nullptr)
        return "?";
    const auto pointee = static_cast<VARTYPE>(anArgument.vt & ~VT_BYREF);
    // A reference inside the referenced variant is not followed, so the recursion goes one level
    // deep at most.
    if (pointee == VT_VARIANT)
        return (anArgument.pvarVal->vt & VT_BYREF) != 0 ? "?" : ArgumentText(*anArgument.pvarVal);
    return ValueText(pointee, anArgument.byref);
}

std::string ParameterName(const Member* aMember, DISPID aPosition)
{
    // The position comes from the caller and may be negative or too large; it is then shown as a
    // number, such as "#7".
    if (aMember != nullptr && aPosition >= 0 && static_cast<std::size_t>(aPosition) < aMember->parameters.size())
        return std::string(aMember->parameters[static_cast<std::size_t>(aPosition)]);
    return "#" + std::to_string(aPosition);
}

} // namespace

namespace detail {
std::atomic<bool> gCreatingCallsRecorded{false};
}

// Relaxed order is enough, as the flag guards no other data. Switching it on does not register
// calls already begun; switching it off still lets a registered call clear itself.
void SetCreatingCallsRecorded(bool aRecorded) noexcept
{
    detail::gCreatingCallsRecorded.store(aRecorded, std::memory_order_relaxed);
}

void CallUnderWay::Begin(std::string_view aName, const Member* aMember, WORD aFlags, const DISPPARAMS* aParams) noexcept
{
    // A nested call leaves mCurrent false, so its destructor does not clear the outer call's
    // registration.
    if (tCurrent != nullptr)
        return;
    mName = aName;
    mMember = aMember;
    mFlags = aFlags;
    mParams = aParams;
    tCurrent = this;
    mCurrent = true;
}

void CallUnderWay::End() noexcept { tCurrent = nullptr; }

std::shared_ptr<const std::string> CurrentCreatingCall() noexcept
{
    CallUnderWay* call = CreatingCallsRecorded() ? tCurrent : nullptr;
    if (call == nullptr)
        return {};
    // Formatting happens while the call is still running, when the argument pointers are valid.
    if (!call->mText) {
        try {
            call->mText =
                std::make_shared<const std::string>(CallText(call->mName, call->mMember, call->mFlags, call->mParams));
        } catch (...) {
            return {}; // the object is made all the same, without its creating call
        }
    }
    return call->mText;
}

std::string CallText(std::string_view aName, const Member* aMember, WORD aFlags, const DISPPARAMS* aParams)
{
    std::string text(aName);
    if (aParams == nullptr || aParams->cArgs == 0 || aParams->rgvarg == nullptr)
        return text;
    std::vector<std::string> arguments;
    const UINT named = InvokeArguments::NamedCount(*aParams);
    // Named arguments fill the first slots. For three arguments with one named, this visits slots
    // 2 and 1, which is source order.
    for (UINT slot = aParams->cArgs; slot-- > named;) // positional ones come last, in reverse
        arguments.push_back(ArgumentText(aParams->rgvarg[slot]));
    // Omitted arguments at the end vanish, while one in the middle keeps its place, as in "(1, ,
    // 3)".
    while (!arguments.empty() && arguments.back().empty())
        arguments.pop_back();
    std::string newValue;
    for (UINT slot = 0; slot < named; ++slot) {
        const DISPID position = aParams->rgdispidNamedArgs[slot];
        // A property write passes its new value as a named argument with this reserved DISPID, so
        // it must be kept out of the parentheses.
        if (position == DISPID_PROPERTYPUT && (aFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0)
            newValue = ArgumentText(aParams->rgvarg[slot]);
        else
            arguments.push_back(ParameterName(aMember, position) + ":=" + ArgumentText(aParams->rgvarg[slot]));
    }
    if (!arguments.empty()) {
        text += '(';
        for (std::size_t index = 0; index < arguments.size(); ++index)
            text += (index == 0 ? "" : ", ") + arguments[index];
        text += ')';
    }
    if (!newValue.empty())
        text += " = " + newValue;
    return CutShort(std::move(text), kMaxCallText);
}

} // namespace wbs::com
