#pragma once
// The entries of an .xlsx package as the server reads them itself, beside liborcus: each entry is
// inflated and checked (ZipContents) when first read, and CheckTheRest checks the entries nobody
// read before liborcus sees the package. So every entry is inflated once by the server, and the
// parts it reads come from that one inflate, not from a second one through liborcus's zip reader.

#include "Server/Xlsx/ZipDirectory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wbs::xlsx {

class PackageEntries {
public:
    // Reads the directory; raises PackageError as ReadZipDirectory does, and for two entries of
    // one name. aBytes must outlive this.
    explicit PackageEntries(std::string_view aBytes);

    const std::vector<ZipEntry>& Entries() const { return mEntries; }
    // The entry's content, checked; none when the package has no such entry. Raises PackageError
    // for a damaged entry.
    std::optional<std::string> Read(std::string_view aName);
    // Checks every entry not read yet.
    void CheckTheRest();

private:
    std::string_view mBytes;
    std::vector<ZipEntry> mEntries;
    std::unordered_map<std::string_view, std::size_t> mIndex; // by name
    std::vector<bool> mChecked;
};

} // namespace wbs::xlsx
