/*
 * Looks up zip entries by name and inflates them on request, using mChecked, parallel to mEntries,
 * to remember which have passed, so that CheckTheRest handles only the others.
 */
#include "Server/Xlsx/PackageEntries.h"

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/ZipContents.h"

namespace wbs::xlsx {

PackageEntries::PackageEntries(std::string_view aBytes)
    : mBytes(aBytes), mEntries(ReadZipDirectory(aBytes)), mChecked(mEntries.size(), false)
{
    // Two entries of one name would leave open which one liborcus reads and which one the server.
    for (std::size_t entry = 0; entry < mEntries.size(); ++entry)
        if (!mIndex.emplace(mEntries[entry].name, entry).second)
            throw PackageError("the zip archive's " + ShownEntry(mEntries[entry]) + " is there twice");
}

std::optional<std::string> PackageEntries::Read(std::string_view aName)
{
    const auto found = mIndex.find(aName);
    if (found == mIndex.end())
        return std::nullopt;
    // Read again, the same name is inflated again, as no content is kept. If this raises, the
    // entry stays unmarked.
    std::string content = ReadZipEntry(mBytes, mEntries[found->second]);
    mChecked[found->second] = true;
    return content;
}

void PackageEntries::CheckTheRest()
{
    for (std::size_t entry = 0; entry < mEntries.size(); ++entry)
        if (!mChecked[entry]) {
            // The first damaged entry ends the loop by its exception.
            CheckZipEntry(mBytes, mEntries[entry]);
            mChecked[entry] = true;
        }
}

} // namespace wbs::xlsx
