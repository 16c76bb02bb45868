// The fault plan: the wrapped module and which call of the run to break, and how.
// It lives beside the wrapper's own class entry in the prefix, as lines of key=value:
//   module=/abs/path/libWorkbookServer.so   the real server module
//   clsid={...}                             the class it serves
//   kind=exception                          a FaultKind name (none when absent)
//   call=17                                 1-based number of the Invoke to break (0: none)
// A later line overrides an earlier one, so a test may append its choice to the
// file that registration wrote.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Faults/Module/FaultKind.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::faults {

struct FaultPlan {
    std::filesystem::path InnerModule;
    CLSID InnerClsid = GUID_NULL;
    FaultKind Kind = FaultKind::None;
    unsigned long Call = 0;
};

// The plan of these lines; nullopt when a line is malformed or module or clsid is missing.
std::optional<FaultPlan> ParseFaultPlan(std::string_view aText);
std::string FormatFaultPlan(const FaultPlan& aPlan);

// The folder of the wrapper's class entry, where its plan and its report live.
std::filesystem::path WrapperEntryDirectory();
std::filesystem::path FaultPlanPath();
std::filesystem::path FaultReportPath();

std::optional<FaultPlan> ReadFaultPlan();

} // namespace quillmark::faults
