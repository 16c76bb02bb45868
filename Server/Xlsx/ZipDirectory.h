#pragma once
// The entries of a zip archive, read from its central directory and checked against their local
// headers before liborcus opens the archive: liborcus trusts the sizes the directory declares
// (it allocates them before reading a byte) and never compares the two headers, so every package
// goes through here first and what it would inflate is known and bounded (PackageLimits.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

struct ZipEntry {
    std::string name;
    std::uint32_t method = 0; // 0 stored, 8 deflated
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0; // as declared
    std::uint64_t size = 0;           // uncompressed, as declared
    std::uint64_t localOffset = 0;    // of the entry's local header
    std::uint64_t dataOffset = 0;     // of its compressed bytes, past the local header
};

// The archive's entries in the directory's order. Raises PackageError, naming the entry and the
// limit, for an archive that:
// - has no complete end record or central directory, spans disks, or is ZIP64;
// - holds a directory that lies outside the file or does not hold the entries it declares;
// - has an entry whose local header is missing or says otherwise than the directory (name,
//   method, sizes), whose bytes lie outside the file or overlap another entry's, that is
//   encrypted or compressed otherwise than stored or deflated, or stored with two sizes;
// - declares more than the limits: an entry past kMaxEntrySize, all past UnpackBudget of the
//   file's size, a deflated entry past kMaxInflationRatio times its compressed size.
// Nothing is inflated here: CheckZipContents (ZipContents.h) checks the bytes against the sizes.
std::vector<ZipEntry> ReadZipDirectory(std::string_view aBytes);

// The entry's name as a message shows it: entry "name", printable and at most 80 characters.
std::string ShownEntry(const ZipEntry& anEntry);

// Whether the bytes begin as a zip archive does ("PK\3\4").
bool LooksLikeZip(std::string_view aBytes);

} // namespace wbs::xlsx
