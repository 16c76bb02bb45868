// Conversion between byte strings and UTF-16, with the results and errors of
// the Windows routines: 0 and ERROR_NO_UNICODE_TRANSLATION for invalid input
// when the caller asks for strictness, U+FFFD (or the default character)
// otherwise, 0 and ERROR_INSUFFICIENT_BUFFER when the output does not fit.
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/Internal/BestFitTables.h"
#include "Platform/Ole/Internal/CodePageTables.h"

namespace {

using quillmark::ole::detail::BestFit;
using quillmark::ole::detail::UpperHalf;

constexpr UINT kIso8859_1 = 28591;
constexpr UINT kIso8859_15 = 28605;
constexpr UINT kWindows1252 = 1252;
constexpr UINT kUsAscii = 20127;
constexpr char16_t kReplacement = 0xFFFD;

// A resolved code page: UTF-8, or a single-byte page given by its upper half
// (null for ISO-8859-1, whose bytes are the code points themselves; for US-ASCII, whose
// upper bytes read as their lower seven bits, as Windows reads them), with the similar bytes
// it writes for characters it has no byte of (Windows' best fit).
struct ResolvedPage {
    bool utf8;
    const UpperHalf* upper;
    bool sevenBit;
    std::span<const BestFit> bestFit;
};

std::string NormalisedCodeset(std::string_view aCodeset)
{
    std::string name;
    for (char c : aCodeset) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// The C locale's ASCII and unknown sets count as UTF-8, what the system's texts are.
UINT CodePageOfCodeset(std::string_view aCodeset)
{
    const std::string name = NormalisedCodeset(aCodeset);
    if (name == "ISO88591" || name == "LATIN1") {
        return kIso8859_1;
    }
    if (name == "ISO885915" || name == "LATIN9") {
        return kIso8859_15;
    }
    if (name == "CP1252" || name == "WINDOWS1252") {
        return kWindows1252;
    }
    return CP_UTF8;
}

bool IsClassicLocale(const char* aName)
{
    return aName == nullptr || std::strcmp(aName, "C") == 0 || std::strcmp(aName, "POSIX") == 0;
}

// The process locale's character set: the one the program selected with
// setlocale, else the one its environment names.
UINT DetectProcessCodePage()
{
    if (!IsClassicLocale(setlocale(LC_CTYPE, nullptr))) {
        return CodePageOfCodeset(nl_langinfo(CODESET));
    }
    locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (environment == static_cast<locale_t>(nullptr)) {
        return CP_UTF8;
    }
    const UINT page = CodePageOfCodeset(nl_langinfo_l(CODESET, environment));
    freelocale(environment);
    return page;
}

std::optional<ResolvedPage> Resolve(UINT aCodePage)
{
    switch (aCodePage == CP_ACP || aCodePage == CP_OEMCP || aCodePage == CP_THREAD_ACP ? GetACP() : aCodePage) {
    case CP_UTF8: return ResolvedPage{true, nullptr, false, {}};
    case kIso8859_1: return ResolvedPage{false, nullptr, false, quillmark::ole::detail::kIso8859_1BestFit};
    case kIso8859_15:
        return ResolvedPage{false, &quillmark::ole::detail::kIso8859_15, false,
                            quillmark::ole::detail::kIso8859_15BestFit};
    case kWindows1252:
        return ResolvedPage{false, &quillmark::ole::detail::kWindows1252, false,
                            quillmark::ole::detail::kWindows1252BestFit};
    case kUsAscii: return ResolvedPage{false, nullptr, true, quillmark::ole::detail::kUsAsciiBestFit};
    default: return std::nullopt;
    }
}

// Counts what a conversion produces and stores it while the buffer has room.
template <class Unit>
class Output {
public:
    Output(Unit* aBuffer, int aCapacity) : FBuffer(aBuffer), FCapacity(aCapacity) {}
    void Put(Unit aUnit)
    {
        if (FBuffer != nullptr) {
            if (FCount < FCapacity) {
                FBuffer[FCount] = aUnit;
            } else {
                FOverflow = true;
            }
        }
        ++FCount;
    }
    long long Count() const { return FCount; }
    bool Overflow() const { return FOverflow; }

private:
    Unit* FBuffer;
    long long FCapacity;
    long long FCount = 0;
    bool FOverflow = false;
};

int Fail(DWORD anError)
{
    SetLastError(anError);
    return 0;
}

template <class Unit>
int Finish(const Output<Unit>& anOutput)
{
    if (anOutput.Overflow()) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (anOutput.Count() > INT_MAX) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return static_cast<int>(anOutput.Count());
}

void PutCodePoint(Output<char16_t>& anOutput, char32_t aCodePoint)
{
    if (aCodePoint < 0x10000) {
        anOutput.Put(static_cast<char16_t>(aCodePoint));
        return;
    }
    const char32_t offset = aCodePoint - 0x10000;
    anOutput.Put(static_cast<char16_t>(0xD800 + (offset >> 10)));
    anOutput.Put(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

// The sequence a lead byte starts: its continuation count and the allowed range
// of the first continuation byte (which rules out overlong forms, surrogates and
// code points above U+10FFFF). Zero continuations for a byte that starts nothing.
struct Utf8Lead {
    int continuations;
    unsigned char low;
    unsigned char high;
};

Utf8Lead ClassifyLead(unsigned char aLead)
{
    if (aLead >= 0xC2 && aLead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (aLead == 0xE0)
        return {2, 0xA0, 0xBF};
    if (aLead == 0xED)
        return {2, 0x80, 0x9F};
    if (aLead >= 0xE1 && aLead <= 0xEF)
        return {2, 0x80, 0xBF};
    if (aLead == 0xF0)
        return {3, 0x90, 0xBF};
    if (aLead >= 0xF1 && aLead <= 0xF3)
        return {3, 0x80, 0xBF};
    if (aLead == 0xF4)
        return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

// Each maximal ill-formed part becomes one U+FFFD; false when strict and one is met.
bool DecodeUtf8(const unsigned char* aBytes, std::size_t aLength, Output<char16_t>& anOutput, bool aStrict)
{
    std::size_t index = 0;
    while (index < aLength) {
        const unsigned char lead = aBytes[index];
        if (lead < 0x80) {
            anOutput.Put(lead);
            ++index;
            continue;
        }
        const Utf8Lead shape = ClassifyLead(lead);
        char32_t codePoint = lead & (0x3F >> shape.continuations);
        std::size_t taken = 1;
        bool complete = shape.continuations > 0;
        for (int part = 0; complete && part < shape.continuations; ++part) {
            const unsigned char low = part == 0 ? shape.low : 0x80;
            const unsigned char high = part == 0 ? shape.high : 0xBF;
            if (index + taken >= aLength || aBytes[index + taken] < low || aBytes[index + taken] > high) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (aBytes[index + taken] & 0x3F);
            ++taken;
        }
        if (!complete) {
            if (aStrict) {
                return false;
            }
            anOutput.Put(kReplacement);
        } else {
            PutCodePoint(anOutput, codePoint);
        }
        index += taken;
    }
    return true;
}

void DecodeSingleByte(const unsigned char* aBytes, std::size_t aLength, const ResolvedPage& aPage,
                      Output<char16_t>& anOutput)
{
    for (std::size_t index = 0; index < aLength; ++index) {
        const unsigned char byte = aBytes[index];
        if (byte < 0x80 || (aPage.upper == nullptr && !aPage.sevenBit)) {
            anOutput.Put(char16_t{byte});
        } else if (aPage.sevenBit) {
            anOutput.Put(static_cast<char16_t>(byte & 0x7F));
        } else {
            anOutput.Put((*aPage.upper)[byte - 0x80]);
        }
    }
}

bool IsHighSurrogate(char16_t aUnit) { return aUnit >= 0xD800 && aUnit <= 0xDBFF; }
bool IsLowSurrogate(char16_t aUnit) { return aUnit >= 0xDC00 && aUnit <= 0xDFFF; }

// The next code point; a lone surrogate is returned as itself for the caller to refuse.
char32_t NextCodePoint(const char16_t* aText, std::size_t aLength, std::size_t& anIndex)
{
    const char16_t unit = aText[anIndex++];
    if (IsHighSurrogate(unit) && anIndex < aLength && IsLowSurrogate(aText[anIndex])) {
        const char16_t low = aText[anIndex++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return unit;
}

bool IsSurrogate(char32_t aCodePoint) { return aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF; }

bool EncodeUtf8(const char16_t* aText, std::size_t aLength, Output<char>& anOutput, bool aStrict)
{
    std::size_t index = 0;
    while (index < aLength) {
        char32_t codePoint = NextCodePoint(aText, aLength, index);
        if (IsSurrogate(codePoint)) {
            if (aStrict) {
                return false;
            }
            codePoint = kReplacement;
        }
        if (codePoint < 0x80) {
            anOutput.Put(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            anOutput.Put(static_cast<char>(0xC0 | (codePoint >> 6)));
            anOutput.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            anOutput.Put(static_cast<char>(0xE0 | (codePoint >> 12)));
            anOutput.Put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            anOutput.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            anOutput.Put(static_cast<char>(0xF0 | (codePoint >> 18)));
            anOutput.Put(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            anOutput.Put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            anOutput.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return true;
}

// The page's own byte for the unit, else (when allowed) its best fit.
std::optional<unsigned char> SingleByteOf(char16_t aUnit, const ResolvedPage& aPage, bool aBestFit)
{
    if (aUnit < 0x80) {
        return static_cast<unsigned char>(aUnit);
    }
    if (aPage.upper == nullptr && !aPage.sevenBit && aUnit < 0x100) {
        return static_cast<unsigned char>(aUnit);
    }
    if (aPage.upper != nullptr) {
        const auto found = std::find(aPage.upper->begin(), aPage.upper->end(), aUnit);
        if (found != aPage.upper->end()) {
            return static_cast<unsigned char>(0x80 + (found - aPage.upper->begin()));
        }
    }
    if (!aBestFit) {
        return std::nullopt;
    }
    const auto fit = std::lower_bound(aPage.bestFit.begin(), aPage.bestFit.end(), aUnit,
                                      [](const BestFit& anEntry, char16_t aKey) { return anEntry.unit < aKey; });
    if (fit == aPage.bestFit.end() || fit->unit != aUnit) {
        return std::nullopt;
    }
    return fit->byte;
}

// One byte per UTF-16 unit, as Windows converts to a single-byte page: a surrogate pair becomes
// two default characters.
void EncodeSingleByte(const char16_t* aText, std::size_t aLength, const ResolvedPage& aPage, bool aBestFit,
                      char aDefault, Output<char>& anOutput, bool& anUsedDefault)
{
    for (std::size_t index = 0; index < aLength; ++index) {
        const std::optional<unsigned char> byte = SingleByteOf(aText[index], aPage, aBestFit);
        if (byte) {
            anOutput.Put(static_cast<char>(*byte));
        } else {
            anOutput.Put(aDefault);
            anUsedDefault = true;
        }
    }
}

constexpr DWORD kKnownMultiByteFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kKnownWideCharFlags =
    WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;

} // namespace

UINT GetACP()
{
    static const UINT page = DetectProcessCodePage();
    return page;
}

// MB_PRECOMPOSED, MB_COMPOSITE and MB_USEGLYPHCHARS change nothing here: the
// supported pages have no combining characters to compose or decompose.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar)
{
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (lpWideCharStr == nullptr && cchWideChar != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if ((dwFlags & ~kKnownMultiByteFlags) != 0 ||
        (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    const std::optional<ResolvedPage> page = Resolve(CodePage);
    if (!page) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::size_t length =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    Output<char16_t> output(cchWideChar == 0 ? nullptr : lpWideCharStr, cchWideChar);
    if (page->utf8) {
        if (!DecodeUtf8(bytes, length, output, (dwFlags & MB_ERR_INVALID_CHARS) != 0)) {
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        }
    } else {
        DecodeSingleByte(bytes, length, *page, output);
    }
    return Finish(output);
}

// WC_COMPOSITECHECK and the other composition flags change nothing here (see
// above); UTF-8 accepts them too because CP_ACP callers pass them.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (lpMultiByteStr == nullptr && cbMultiByte != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if ((dwFlags & ~kKnownWideCharFlags) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    const std::optional<ResolvedPage> page = Resolve(CodePage);
    if (!page) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (page->utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) {
        return Fail(ERROR_INVALID_PARAMETER); // UTF-8 has no default character
    }
    if (!page->utf8 && (dwFlags & WC_ERR_INVALID_CHARS) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    std::size_t length = static_cast<std::size_t>(cchWideChar);
    if (cchWideChar == -1) {
        length = 0;
        while (lpWideCharStr[length] != 0) {
            ++length;
        }
        ++length;
    }
    Output<char> output(cbMultiByte == 0 ? nullptr : lpMultiByteStr, cbMultiByte);
    if (page->utf8) {
        if (!EncodeUtf8(lpWideCharStr, length, output, (dwFlags & WC_ERR_INVALID_CHARS) != 0)) {
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        }
    } else {
        bool usedDefault = false;
        EncodeSingleByte(lpWideCharStr, length, *page, (dwFlags & WC_NO_BEST_FIT_CHARS) == 0,
                         lpDefaultChar != nullptr ? *lpDefaultChar : '?', output, usedDefault);
        if (lpUsedDefaultChar != nullptr) {
            *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
        }
    }
    return Finish(output);
}
