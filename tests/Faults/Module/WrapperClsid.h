// The class the fault-injecting module registers under "Excel.Application" in a test prefix.
#pragma once

#include "Platform/Ole/Ole.h"

namespace quillmark::faults {

// {6A1F3C2E-8B47-4D19-9E05-3C7D2B8F41A6}
inline constexpr CLSID CLSID_FaultInjectingServer = {
    0x6A1F3C2E, 0x8B47, 0x4D19, {0x9E, 0x05, 0x3C, 0x7D, 0x2B, 0x8F, 0x41, 0xA6}};

inline constexpr const char* kWrappedProgId = "Excel.Application";

} // namespace quillmark::faults
