#pragma once
// The DISPPARAMS of one call whose arguments are given in source order, as a late-bound client
// sends them: reversed into rgvarg, and for a property write the last one, the new value, named
// DISPID_PROPERTYPUT. For the server's tests, benchmarks and fuzz targets alike:
//
//   SourceOrderCall call({row, column}, DISPATCH_PROPERTYGET);
//   object->Invoke(kCells, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, call.Params(), ...);
//
// The VARIANTs are the caller's, not copies: the call neither owns nor frees them.

#include "Platform/Ole/Ole.h"

#include <vector>

namespace quillmark::test {

class SourceOrderCall {
public:
    SourceOrderCall(const std::vector<VARIANT>& anArgs, WORD aFlags)
        : FSlots(anArgs.rbegin(), anArgs.rend()), FParams{FSlots.empty() ? nullptr : FSlots.data(), nullptr,
                                                          static_cast<UINT>(FSlots.size()), 0}
    {
        if (aFlags == DISPATCH_PROPERTYPUT) {
            FParams.rgdispidNamedArgs = &FNamed;
            FParams.cNamedArgs = 1;
        }
    }
    // The parameters point into this object.
    SourceOrderCall(const SourceOrderCall&) = delete;
    SourceOrderCall& operator=(const SourceOrderCall&) = delete;

    DISPPARAMS* Params() noexcept { return &FParams; }

private:
    std::vector<VARIANT> FSlots;
    DISPID FNamed = DISPID_PROPERTYPUT;
    DISPPARAMS FParams;
};

} // namespace quillmark::test
