#pragma once
// One entry of a package read whole through liborcus's zip reader.

#include <orcus/zip_archive.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

// The entry's content, or none when the package has no such entry. liborcus ends the buffer with
// a NUL of its own, which is not part of the content.
inline std::optional<std::string> ReadPart(const orcus::zip_archive& anArchive, std::string_view aName)
{
    std::vector<unsigned char> bytes;
    if (!anArchive.read_file_entry(aName, bytes))
        return std::nullopt;
    if (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace wbs::xlsx
