#pragma once
// Texts cross the automation boundary as BSTR (UTF-16); the workbook keeps them in UTF-8.

#include "Platform/Ole/Ole.h"

#include <string>
#include <string_view>

namespace wbs::com {

std::string Utf8FromWide(const OLECHAR* aText, std::size_t aLength);
std::string Utf8FromBstr(BSTR aText);

// A new BSTR (never null, "" included); throws std::bad_alloc when none can be allocated.
quillmark::ole::UniqueBstr NewBstr(std::string_view aUtf8);

} // namespace wbs::com
