// Keeping the caller on the wrapper's side: every object of the server that an answer carries
// (a result, or an out argument the server filled) is replaced by a wrapper, and every wrapper
// the caller passes in is replaced by the server's own object before the server sees it.
#pragma once

#include "Platform/Ole/Ole.h"

#include <vector>

namespace quillmark::faults {

// Replaces a server object held by a variant the caller owns (VT_DISPATCH, VT_UNKNOWN that
// offers IDispatch) with its wrapper. A result that refers into the server's storage
// (VT_BYREF to an object, or to a variant holding one) becomes a value of its own that holds
// the wrapper, since the server's storage cannot hold a wrapper.
void WrapOwnedVariant(VARIANT& aValue);

// The argument block as the server is to see it, for one call.
class InnerArguments {
public:
    explicit InnerArguments(DISPPARAMS* aCallerParams);
    InnerArguments(const InnerArguments&) = delete;
    InnerArguments& operator=(const InnerArguments&) = delete;

    DISPPARAMS* Get() noexcept;
    // After the call: wraps each object the server stored through a VT_BYREF argument.
    void WrapObjectsPlacedByServer();

private:
    struct ByRefBefore {
        IUnknown* Object = nullptr; // what the referred storage held before the call
        VARTYPE PointeeVt = VT_EMPTY;
    };
    static ByRefBefore Observe(const VARIANT& anArgument);

    DISPPARAMS* FCaller;
    std::vector<ByRefBefore> FBefore;
    bool FUnwrapped = false;
    DISPPARAMS FUnwrappedParams{};
    std::vector<VARIANTARG> FUnwrappedArgs; // shallow copies: the caller still owns every value
};

} // namespace quillmark::faults
