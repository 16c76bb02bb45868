// GUIDs in registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/Internal/Utf16.h"

namespace quillmark::ole {

namespace {

// 32 hex digits, four hyphens and two braces. The terminating zero is not counted, so a buffer
// needs one more.
constexpr std::size_t kGuidTextLength = 38;

// Takes either letter case and answers nullopt for any other character, so that a bad character
// cannot pass for the digit 0.
std::optional<unsigned> HexDigit(char aDigit)
{
    if (aDigit >= '0' && aDigit <= '9')
        return static_cast<unsigned>(aDigit - '0');
    if (aDigit >= 'A' && aDigit <= 'F')
        return static_cast<unsigned>(aDigit - 'A' + 10);
    if (aDigit >= 'a' && aDigit <= 'f')
        return static_cast<unsigned>(aDigit - 'a' + 10);
    return std::nullopt;
}

// Reads aCount hex digits from aText at *aPosition and moves past them.
std::optional<unsigned long> HexField(std::string_view aText, std::size_t& aPosition, std::size_t aCount)
{
    unsigned long value = 0;
    for (std::size_t index = 0; index < aCount; ++index) {
        // There is no bounds test here: the caller must know that aCount characters remain. A bad
        // digit is consumed too, so the position ends just after it.
        const std::optional<unsigned> digit = HexDigit(aText[aPosition++]);
        if (!digit) {
            return std::nullopt;
        }
        // Each digit is worth four bits, the first one highest: "1F" gives 1, then 16 | 15 = 31.
        value = (value << 4) | *digit;
    }
    return value;
}

} // namespace

// Digits come out in upper case. The first two bytes of Data4 make the fourth group, the other six
// the last.
std::string GuidToString(REFGUID aGuid)
{
    char text[kGuidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(aGuid.Data1), aGuid.Data2, aGuid.Data3, aGuid.Data4[0], aGuid.Data4[1],
                  aGuid.Data4[2], aGuid.Data4[3], aGuid.Data4[4], aGuid.Data4[5], aGuid.Data4[6], aGuid.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view aText)
{
    // The length test must come first, because the index tests rely on it. It also keeps the
    // HexField reads below inside the text.
    if (aText.size() != kGuidTextLength || aText.front() != '{' || aText.back() != '}' || aText[9] != '-' ||
        aText[14] != '-' || aText[19] != '-' || aText[24] != '-') {
        return std::nullopt;
    }
    GUID guid{};
    std::size_t position = 1;
    const auto data1 = HexField(aText, position, 8);
    ++position;
    const auto data2 = HexField(aText, position, 4);
    ++position;
    const auto data3 = HexField(aText, position, 4);
    ++position;
    // Tested together: after a bad digit the later fields may start too early, but they still read
    // inside the text and their values are dropped here.
    if (!data1 || !data2 || !data3) {
        return std::nullopt;
    }
    guid.Data1 = static_cast<ULONG>(*data1);
    guid.Data2 = static_cast<USHORT>(*data2);
    guid.Data3 = static_cast<USHORT>(*data3);
    for (int index = 0; index < 8; ++index) {
        if (index == 2) {
            ++position; // the hyphen between the second and third byte of Data4
        }
        const auto byte = HexField(aText, position, 2);
        if (!byte) {
            return std::nullopt;
        }
        guid.Data4[index] = static_cast<BYTE>(*byte);
    }
    return guid;
}

} // namespace quillmark::ole

// Answers the number of characters written with the terminating zero, 39 for any GUID. With a null
// or shorter buffer it writes nothing and answers 0.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    const std::string text = quillmark::ole::GuidToString(rguid);
    const int needed = static_cast<int>(text.size()) + 1;
    if (lpsz == nullptr || cchMax < needed) {
        return 0;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        lpsz[index] = static_cast<OLECHAR>(text[index]);
    }
    lpsz[text.size()] = 0;
    return needed;
}

namespace {

// nullopt covers both ill-formed UTF-16 and text that is no braced GUID.
std::optional<GUID> GuidFromWideString(LPCOLESTR aText)
{
    const std::optional<std::string> narrow = quillmark::ole::detail::Utf16ToUtf8(aText);
    return narrow ? quillmark::ole::GuidFromString(*narrow) : std::nullopt;
}

} // namespace

// As on Windows, a text that is not a GUID is tried as a ProgID.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
    if (pclsid == nullptr) {
        return E_INVALIDARG;
    }
    *pclsid = CLSID_NULL;
    if (lpsz == nullptr) {
        return S_OK; // no text names CLSID_NULL
    }
    if (const std::optional<GUID> guid = GuidFromWideString(lpsz)) {
        *pclsid = *guid;
        return S_OK;
    }
    // Any failure of the ProgID lookup, whatever its code, becomes CO_E_CLASSSTRING.
    return SUCCEEDED(CLSIDFromProgID(lpsz, pclsid)) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid)
{
    if (lpiid == nullptr) {
        return E_INVALIDARG;
    }
    *lpiid = IID_NULL;
    if (lpsz == nullptr) {
        return S_OK;
    }
    // No ProgID is tried here, unlike in CLSIDFromString. On failure the target stays IID_NULL.
    const std::optional<GUID> guid = GuidFromWideString(lpsz);
    if (!guid) {
        return E_INVALIDARG; // what the documentation and Windows answer, not CO_E_IIDSTRING
    }
    *lpiid = *guid;
    return S_OK;
}
