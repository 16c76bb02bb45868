#pragma once
// The entries a zip archive's central directory lists, with the sizes they declare, read before
// liborcus opens the archive so that what it would inflate is known and bounded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

struct ZipEntry {
    std::string name;
    std::uint64_t size = 0; // uncompressed, as declared
};

// Raises PackageError for bytes that hold no readable central directory, for a ZIP64 archive, and
// for one whose entries declare more than the readers' memory budget (512 MiB an entry, 1 GiB in all).
std::vector<ZipEntry> ReadZipDirectory(std::string_view aBytes);

// Whether the bytes begin as a zip archive does ("PK\3\4").
bool LooksLikeZip(std::string_view aBytes);

} // namespace wbs::xlsx
