#include "Server/Xlsx/ZipDirectory.h"

#include "Server/Xlsx/PackageError.h"

namespace wbs::xlsx {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint64_t kMaxEntrySize = std::uint64_t{512} << 20;
constexpr std::uint64_t kMaxTotalSize = std::uint64_t{1} << 30;

std::uint32_t Read16(std::string_view aBytes, std::size_t anAt)
{
    return static_cast<unsigned char>(aBytes[anAt]) | static_cast<unsigned char>(aBytes[anAt + 1]) << 8;
}

std::uint32_t Read32(std::string_view aBytes, std::size_t anAt)
{
    return Read16(aBytes, anAt) | Read16(aBytes, anAt + 2) << 16;
}

std::size_t FindEnd(std::string_view aBytes)
{
    if (aBytes.size() < kEndSize)
        throw PackageError("the file is not a complete zip archive");
    const std::size_t lowest = aBytes.size() > kEndSize + kMaxComment ? aBytes.size() - kEndSize - kMaxComment : 0;
    for (std::size_t at = aBytes.size() - kEndSize + 1; at-- > lowest;)
        if (Read32(aBytes, at) == kEndSignature)
            return at;
    throw PackageError("the zip archive has no central directory");
}

} // namespace

bool LooksLikeZip(std::string_view aBytes)
{
    return aBytes.starts_with(std::string_view("PK\x03\x04", 4));
}

std::vector<ZipEntry> ReadZipDirectory(std::string_view aBytes)
{
    const std::size_t end = FindEnd(aBytes);
    const std::uint32_t count = Read16(aBytes, end + 10);
    const std::uint32_t directorySize = Read32(aBytes, end + 12);
    const std::uint32_t offset = Read32(aBytes, end + 16);
    if (count == 0xFFFF || offset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF)
        throw PackageError("the zip archive is a ZIP64 archive, which is not read");
    if (std::uint64_t{offset} + directorySize > end)
        throw PackageError("the zip archive's central directory lies outside the file");
    std::vector<ZipEntry> entries;
    std::uint64_t total = 0;
    std::size_t at = offset;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (at + kEntrySize > end || Read32(aBytes, at) != kEntrySignature)
            throw PackageError("the zip archive's central directory is damaged");
        const std::uint32_t size = Read32(aBytes, at + 24);
        const std::size_t nameLength = Read16(aBytes, at + 28);
        const std::size_t extraLength = Read16(aBytes, at + 30);
        const std::size_t commentLength = Read16(aBytes, at + 32);
        if (size == 0xFFFFFFFF)
            throw PackageError("the zip archive is a ZIP64 archive, which is not read");
        if (at + kEntrySize + nameLength > end)
            throw PackageError("the zip archive's central directory is damaged");
        total += size;
        if (size > kMaxEntrySize || total > kMaxTotalSize)
            throw PackageError("the zip archive unpacks to more than the server reads (1 GiB)");
        entries.push_back(ZipEntry{std::string(aBytes.substr(at + kEntrySize, nameLength)), size});
        at += kEntrySize + nameLength + extraLength + commentLength;
    }
    return entries;
}

} // namespace wbs::xlsx
