// BSTR storage: [4-byte byte count][characters][NUL character], the pointer
// handed out points at the characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Ole/ComBase.h"

namespace {

constexpr std::size_t kPrefixSize = sizeof(std::uint32_t);
// Keeps the byte count, the prefix and the terminator within 32 bits.
constexpr UINT kMaxByteCount = 0x7FFFFFF0;

unsigned char* BlockOf(BSTR aString) { return reinterpret_cast<unsigned char*>(aString) - kPrefixSize; }

BSTR AllocateBytes(const void* aSource, UINT aByteCount)
{
    if (aByteCount > kMaxByteCount) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefixSize + aByteCount + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const std::uint32_t count = aByteCount;
    std::memcpy(block, &count, kPrefixSize);
    unsigned char* characters = block + kPrefixSize;
    if (aSource != nullptr) {
        std::memcpy(characters, aSource, aByteCount);
    } else {
        std::memset(characters, 0, aByteCount);
    }
    characters[aByteCount] = 0;
    characters[aByteCount + 1] = 0;
    return reinterpret_cast<BSTR>(characters);
}

UINT CharacterCount(const OLECHAR* aText)
{
    UINT count = 0;
    while (aText[count] != 0) {
        ++count;
    }
    return count;
}

} // namespace

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocateBytes(psz, len); }

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    if (ui > kMaxByteCount / sizeof(OLECHAR)) {
        return nullptr;
    }
    return AllocateBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocString(const OLECHAR* psz)
{
    return psz == nullptr ? nullptr : SysAllocStringLen(psz, CharacterCount(psz));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len)
{
    if (pbstr == nullptr) {
        return FALSE;
    }
    // The new text may lie inside the old string, so copy before freeing.
    BSTR replacement = SysAllocStringLen(psz, len);
    if (replacement == nullptr) {
        return FALSE;
    }
    SysFreeString(*pbstr);
    *pbstr = replacement;
    return TRUE;
}

// A null text leaves the null BSTR (SysReAllocStringLen with no text gives an empty one).
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
    if (pbstr != nullptr && psz == nullptr) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(pbstr, psz, psz == nullptr ? 0 : CharacterCount(psz));
}

void SysFreeString(BSTR bstrString)
{
    if (bstrString != nullptr) {
        std::free(BlockOf(bstrString));
    }
}

UINT SysStringByteLen(BSTR bstr)
{
    if (bstr == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, BlockOf(bstr), kPrefixSize);
    return count;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / static_cast<UINT>(sizeof(OLECHAR)); }
