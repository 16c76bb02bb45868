// UTF-16 text of the COM interfaces turned into the UTF-8 of file names.
#pragma once

#include <optional>
#include <string>

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole::detail {

// nullopt for text that is not well-formed UTF-16 (an unpaired surrogate).
std::optional<std::string> Utf16ToUtf8(const OLECHAR* aText);

} // namespace quillmark::ole::detail
