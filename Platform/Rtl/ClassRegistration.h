// Where activating a ProgID looks, in words for the message of a failed activation.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::rtl {

// What the class registry holds for aProgId, and the prefix it was looked up in:
//   ProgID "Excel.Application" in the prefix /home/me/.quillmark: class {…}, module /…/libWorkbookServer.so
//   ProgID "Excel.Application" in the prefix /home/me/.quillmark: class {…}, module /x.so, which is missing
//   ProgID "Excel.Application" is not registered in the prefix /home/me/.quillmark
// and what the module entry is when it cannot be loaded (missing, not a regular file, not an
// absolute path). On Windows the registry is "HKEY_CLASSES_ROOT" instead of the prefix.
std::string DescribeClassRegistration(std::string_view aProgId);

} // namespace quillmark::rtl
