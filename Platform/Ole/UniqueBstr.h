// Sole owner of one BSTR, freed when the holder goes.
#pragma once

#include <utility>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

class UniqueBstr {
public:
    UniqueBstr() noexcept = default;
    // Takes over a BSTR the caller owns.
    explicit UniqueBstr(BSTR aString) noexcept : FString(aString) {}
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    UniqueBstr(UniqueBstr&& anOther) noexcept : FString(anOther.Release()) {}
    UniqueBstr& operator=(UniqueBstr&& anOther) noexcept
    {
        Reset(anOther.Release());
        return *this;
    }
    ~UniqueBstr() { Reset(); }

    // A new BSTR holding a copy of the characters (a null BSTR for no characters).
    static UniqueBstr Copy(const OLECHAR* aText, UINT aLength)
    {
        return UniqueBstr(aLength == 0 ? nullptr : SysAllocStringLen(aText, aLength));
    }

    BSTR Get() const noexcept { return FString; }
    UINT Length() const noexcept { return SysStringLen(FString); }
    explicit operator bool() const noexcept { return FString != nullptr; }

    // For out parameters: frees the held string first.
    BSTR* ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &FString;
    }
    // Gives the string to the caller.
    [[nodiscard]] BSTR Release() noexcept { return std::exchange(FString, nullptr); }
    void Reset(BSTR aString = nullptr) noexcept
    {
        BSTR old = std::exchange(FString, aString);
        if (old != nullptr && old != aString) {
            SysFreeString(old);
        }
    }

private:
    BSTR FString = nullptr;
};

} // namespace quillmark::ole
