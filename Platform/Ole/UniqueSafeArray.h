// Sole owner of one SAFEARRAY: destroyed (its elements freed) when the holder goes.
#pragma once

#include <utility>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole {

class UniqueSafeArray {
public:
    UniqueSafeArray() noexcept = default;
    explicit UniqueSafeArray(SAFEARRAY* anArray) noexcept : FArray(anArray) {}
    UniqueSafeArray(const UniqueSafeArray&) = delete;
    UniqueSafeArray& operator=(const UniqueSafeArray&) = delete;
    UniqueSafeArray(UniqueSafeArray&& anOther) noexcept : FArray(std::exchange(anOther.FArray, nullptr)) {}
    UniqueSafeArray& operator=(UniqueSafeArray&& anOther) noexcept
    {
        if (this != &anOther) {
            Reset(std::exchange(anOther.FArray, nullptr));
        }
        return *this;
    }
    ~UniqueSafeArray() { Reset(); }

    SAFEARRAY* Get() const noexcept { return FArray; }
    explicit operator bool() const noexcept { return FArray != nullptr; }
    // Gives the array to the caller (a VARIANT's parray, an out parameter).
    [[nodiscard]] SAFEARRAY* Release() noexcept { return std::exchange(FArray, nullptr); }
    void Reset(SAFEARRAY* anArray = nullptr) noexcept
    {
        if (FArray != nullptr) {
            SafeArrayDestroy(FArray);
        }
        FArray = anArray;
    }

private:
    SAFEARRAY* FArray = nullptr;
};

} // namespace quillmark::ole
