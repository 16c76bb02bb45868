#include "tests/Faults/Module/FaultKind.h"

#include <array>
#include <utility>

namespace quillmark::faults {
namespace {

constexpr std::array<std::pair<FaultKind, std::string_view>, 8> kNames{{
    {FaultKind::None, "none"},
    {FaultKind::HResult, "hresult"},
    {FaultKind::Exception, "exception"},
    {FaultKind::WrongKindBstr, "wrongkind-bstr"},
    {FaultKind::Null, "null"},
    {FaultKind::Empty, "empty"},
    {FaultKind::Disconnected, "disconnected"},
    {FaultKind::Keep, "keep"},
}};

} // namespace

std::optional<FaultKind> ParseFaultKind(std::string_view aName)
{
    for (const auto& [kind, name] : kNames) {
        if (name == aName) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view FaultKindName(FaultKind aKind)
{
    for (const auto& [kind, name] : kNames) {
        if (kind == aKind) {
            return name;
        }
    }
    return "none";
}

bool CallsInnerFirst(FaultKind aKind)
{
    // A refused call (hresult) and a vanished server (disconnected) never reach the object;
    // the other kinds model a server that did the work and then answered wrongly.
    return aKind != FaultKind::HResult && aKind != FaultKind::Disconnected;
}

bool ReplacesResult(FaultKind aKind)
{
    return aKind == FaultKind::WrongKindBstr || aKind == FaultKind::Null || aKind == FaultKind::Empty;
}

} // namespace quillmark::faults
