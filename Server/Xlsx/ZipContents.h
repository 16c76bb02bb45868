#pragma once
// The bytes of a zip archive's entries checked against what its directory declares, before
// liborcus reads them: liborcus inflates into a buffer of the declared size, cutting an entry
// that unpacks to more and padding one that unpacks to less with zeros, and compares no CRC-32.
// Unchecked, a damaged package whose sheet is cut at a row boundary opens with its last rows gone.

#include "Server/Xlsx/ZipDirectory.h"

#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

// Inflates every deflated entry as a stream into a fixed buffer (the output is not kept) and
// checksums every entry. Raises PackageError naming the entry whose deflate stream is corrupt or
// ends early, that unpacks to another size than declared, or whose CRC-32 differs from the
// directory's (fuzz builds compare no CRC-32). anEntries are those ReadZipDirectory read from aBytes.
void CheckZipContents(std::string_view aBytes, const std::vector<ZipEntry>& anEntries);
// The same check of one entry.
void CheckZipEntry(std::string_view aBytes, const ZipEntry& anEntry);
// One entry's content, checked as CheckZipEntry checks it: what the server reads itself is
// inflated once, by the check.
std::string ReadZipEntry(std::string_view aBytes, const ZipEntry& anEntry);

} // namespace wbs::xlsx
