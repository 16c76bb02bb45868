#pragma once
// Who the server is in the class registry.

#include "Platform/Ole/Ole.h"

namespace wbs::module {

// {5B1E7C2A-94D3-4F6E-A8B1-3C9D2E7F4A61}: this server's own class, under the ProgID clients
// ask for.
inline constexpr CLSID kApplicationClassId = {
    0x5B1E7C2A, 0x94D3, 0x4F6E, {0xA8, 0xB1, 0x3C, 0x9D, 0x2E, 0x7F, 0x4A, 0x61}};
inline constexpr const char* kApplicationProgId = "Excel.Application";

} // namespace wbs::module
