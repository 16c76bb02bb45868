#pragma once
// Text in COM's character type, for building and comparing BSTRs and wide strings in tests:
// OLECHAR is char16_t on POSIX systems and wchar_t on Windows, so literals are written
// OLESTR("...") and held as OleString.

#include "Platform/Ole/Ole.h"

#include <string>

namespace quillmark::test {

using OleString = std::basic_string<OLECHAR>;

} // namespace quillmark::test
