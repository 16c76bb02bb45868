#pragma once
// The EXCEPINFO of a refused call, filled as the application fills it: scode 0x800A03EC, the
// server's name as source, and a description saying what failed.

#include "Platform/Ole/Ole.h"
#include "Server/Com/Member.h"

#include <string>
#include <string_view>

namespace wbs::com {

inline constexpr SCODE kApplicationErrorCode = static_cast<SCODE>(0x800A03ECu);
inline constexpr std::string_view kServerName = "Quillmark Workbook Server";

// "Unable to get the Value property of the Range class", "Unable to set the ColumnWidth
// property of the Range class", "SaveAs method of Workbook class failed".
std::string FailureDescription(std::string_view aMemberName, MemberAccess anAccess, std::string_view aClassName);

// Fills the record (when there is one); its earlier texts are the caller's and are not freed.
void FillExceptionInfo(EXCEPINFO* anInfo, std::string_view aDescription) noexcept;

} // namespace wbs::com
