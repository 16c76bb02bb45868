#pragma once
// The two ways a member refuses a call. Member code throws them; DispatchObject::Invoke turns
// them into its HRESULT (and EXCEPINFO), so no exception ever leaves Invoke.

#include "Platform/Ole/Ole.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace wbs::com {

// A refusal answered by an HRESULT of its own (DISP_E_TYPEMISMATCH, DISP_E_BADINDEX...), for
// argument errors with the index of the argument in rgvarg, which Invoke reports in puArgErr.
class DispatchFault : public std::runtime_error {
public:
    explicit DispatchFault(HRESULT aCode, std::optional<UINT> anArgumentIndex = std::nullopt)
        : std::runtime_error("dispatch fault"), mCode(aCode), mArgumentIndex(anArgumentIndex)
    {}

    HRESULT Code() const noexcept { return mCode; }
    const std::optional<UINT>& ArgumentIndex() const noexcept { return mArgumentIndex; }

private:
    HRESULT mCode;
    std::optional<UINT> mArgumentIndex;
};

// A refusal the application reports as DISP_E_EXCEPTION with its EXCEPINFO filled. Without a
// description of its own, Invoke describes the failed member ("Unable to set the ColumnWidth
// property of the Range class").
class Refusal : public std::runtime_error {
public:
    Refusal() : std::runtime_error("") {}
    explicit Refusal(const std::string& aDescription) : std::runtime_error(aDescription) {}

    bool HasDescription() const noexcept { return what()[0] != '\0'; }
};

} // namespace wbs::com
