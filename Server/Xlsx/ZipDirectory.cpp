#include "Server/Xlsx/ZipDirectory.h"

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageLimits.h"

#include <algorithm>

namespace wbs::xlsx {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kEntrySize = 46;
constexpr std::uint64_t kLocalSize = 30;
constexpr std::uint64_t kMaxComment = 0xFFFF;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint32_t kStored = 0;
constexpr std::uint32_t kDeflated = 8;
constexpr std::uint32_t kEncryptedFlag = 0x0001;
constexpr std::uint32_t kDataDescriptorFlag = 0x0008; // the sizes follow the data, the local header may hold zeros

std::uint32_t Read16(std::string_view aBytes, std::uint64_t anAt)
{
    return static_cast<unsigned char>(aBytes[anAt]) | static_cast<unsigned char>(aBytes[anAt + 1]) << 8;
}

std::uint32_t Read32(std::string_view aBytes, std::uint64_t anAt)
{
    return Read16(aBytes, anAt) | Read16(aBytes, anAt + 2) << 16;
}

[[noreturn]] void Refuse(const std::string& aReason) { throw PackageError("the zip archive" + aReason); }

std::string Shown(const ZipEntry& anEntry) { return ShownEntry(anEntry); }

std::string InMebibytes(std::uint64_t aBytes) { return std::to_string((aBytes + (1u << 20) - 1) >> 20) + " MiB"; }

std::string InKibibytesOrMore(std::uint64_t aBytes)
{
    return aBytes < (1u << 20) ? std::to_string((aBytes + 1023) >> 10) + " KiB" : InMebibytes(aBytes);
}

// The end record is the last signature: liborcus looks for it from the file's last four bytes on,
// so one too close to the end to be whole is refused rather than passed over.
std::uint64_t FindEnd(std::string_view aBytes)
{
    if (aBytes.size() < kEndSize)
        throw PackageError("the file is not a complete zip archive");
    const std::uint64_t lowest = aBytes.size() > kEndSize + kMaxComment ? aBytes.size() - kEndSize - kMaxComment : 0;
    for (std::uint64_t at = aBytes.size() - 4 + 1; at-- > lowest;) {
        if (Read32(aBytes, at) != kEndSignature)
            continue;
        if (at + kEndSize > aBytes.size())
            Refuse(" has an end record cut short");
        return at;
    }
    Refuse(" has no central directory");
}

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t count = 0;
};

Directory ReadEnd(std::string_view aBytes, std::uint64_t anEnd)
{
    const Directory directory{Read32(aBytes, anEnd + 16), Read32(aBytes, anEnd + 12), Read16(aBytes, anEnd + 10)};
    if (directory.count == 0xFFFF || directory.offset == kZip64Marker || directory.size == kZip64Marker)
        Refuse(" is a ZIP64 archive, which is not read");
    if (Read16(aBytes, anEnd + 4) != 0 || Read16(aBytes, anEnd + 6) != 0 ||
        Read16(aBytes, anEnd + 8) != directory.count)
        Refuse(" spans several disks, which is not read");
    if (directory.offset + directory.size > anEnd)
        Refuse("'s central directory lies outside the file");
    return directory;
}

// The directory's entry at anAt, whose record ends before aLimit; anAt moves past it.
ZipEntry ReadEntry(std::string_view aBytes, std::uint64_t& anAt, std::uint64_t aLimit, std::uint32_t aCount)
{
    if (anAt + kEntrySize > aLimit || Read32(aBytes, anAt) != kEntrySignature)
        Refuse("'s central directory does not hold as many entries as its end record counts (" +
               std::to_string(aCount) + ")");
    const std::uint64_t nameLength = Read16(aBytes, anAt + 28);
    const std::uint64_t next = anAt + kEntrySize + nameLength + Read16(aBytes, anAt + 30) + Read16(aBytes, anAt + 32);
    if (next > aLimit)
        Refuse("'s central directory does not hold as many entries as its end record counts (" +
               std::to_string(aCount) + ")");
    ZipEntry entry;
    entry.name = std::string(aBytes.substr(anAt + kEntrySize, nameLength));
    entry.method = Read16(aBytes, anAt + 10);
    entry.crc = Read32(aBytes, anAt + 16);
    entry.compressedSize = Read32(aBytes, anAt + 20);
    entry.size = Read32(aBytes, anAt + 24);
    entry.localOffset = Read32(aBytes, anAt + 42);
    if (entry.compressedSize == kZip64Marker || entry.size == kZip64Marker || entry.localOffset == kZip64Marker)
        Refuse(" is a ZIP64 archive, which is not read");
    const std::uint32_t flags = Read16(aBytes, anAt + 8);
    if (flags & kEncryptedFlag)
        Refuse("'s " + Shown(entry) + " is encrypted, which is not read");
    if (entry.method != kStored && entry.method != kDeflated)
        Refuse("'s " + Shown(entry) + " is compressed by method " + std::to_string(entry.method) +
               ", which is not read (only stored and deflated entries are)");
    if (entry.method == kStored && entry.compressedSize != entry.size)
        Refuse("'s " + Shown(entry) + " is stored with two different sizes");
    anAt = next;
    return entry;
}

// The local header, which liborcus skips to reach the data, must say what the directory says.
void CheckLocalHeader(std::string_view aBytes, ZipEntry& anEntry, std::uint64_t aDataEnd)
{
    const std::uint64_t at = anEntry.localOffset;
    if (at + kLocalSize > aDataEnd || Read32(aBytes, at) != kLocalSignature)
        Refuse("'s " + Shown(anEntry) + " has no local header where the central directory says");
    const std::uint64_t nameLength = Read16(aBytes, at + 26);
    anEntry.dataOffset = at + kLocalSize + nameLength + Read16(aBytes, at + 28);
    if (anEntry.dataOffset + anEntry.compressedSize > aDataEnd)
        Refuse("'s " + Shown(anEntry) + " lies outside the file");
    const bool sizesFollow = (Read16(aBytes, at + 6) & kDataDescriptorFlag) != 0;
    const auto agrees = [&](std::uint64_t anOffset, std::uint64_t aValue) {
        const std::uint32_t local = Read32(aBytes, at + anOffset);
        return local == aValue || (sizesFollow && local == 0);
    };
    if (aBytes.substr(at + kLocalSize, nameLength) != anEntry.name || Read16(aBytes, at + 8) != anEntry.method ||
        !agrees(14, anEntry.crc) || !agrees(18, anEntry.compressedSize) || !agrees(22, anEntry.size))
        Refuse("'s " + Shown(anEntry) + " is described differently in its local header and in the central directory");
}

void CheckSize(const ZipEntry& anEntry, std::uint64_t& aTotal, std::uint64_t aFileSize)
{
    if (anEntry.size > kMaxEntrySize)
        Refuse("'s " + Shown(anEntry) + " unpacks to " + InMebibytes(anEntry.size) + ", more than the server reads (" +
               InMebibytes(kMaxEntrySize) + " an entry)");
    aTotal += anEntry.size;
    if (aTotal > UnpackBudget(aFileSize))
        Refuse(" unpacks to more than the " + InMebibytes(UnpackBudget(aFileSize)) +
               " the server reads from a file of " + InKibibytesOrMore(aFileSize) + " (" +
               InMebibytes(kPackageBudgetBase) + " and " + std::to_string(kPackageBudgetPerFileByte) +
               " times its size, " + InMebibytes(kMaxPackageSize) +
               " at most): it is damaged or built to exhaust memory");
    if (anEntry.size > kInflationRatioFrom && anEntry.size / kMaxInflationRatio > anEntry.compressedSize)
        Refuse("'s " + Shown(anEntry) + " would unpack to " + InMebibytes(anEntry.size) + " from " +
               std::to_string(anEntry.compressedSize) + " bytes, more than the " + std::to_string(kMaxInflationRatio) +
               " times its size the server reads: it is damaged or built to exhaust memory");
}

// Entries that share bytes unpack the same data again and again (a zip bomb's way to grow).
void CheckNoOverlap(std::vector<ZipEntry> anEntries)
{
    std::ranges::sort(anEntries, {}, &ZipEntry::localOffset);
    for (std::size_t index = 1; index < anEntries.size(); ++index) {
        const ZipEntry& previous = anEntries[index - 1];
        if (previous.dataOffset + previous.compressedSize > anEntries[index].localOffset)
            Refuse("'s " + Shown(previous) + " and " + Shown(anEntries[index]) + " overlap");
    }
}

} // namespace

// The archive's bytes are anyone's: control characters and a long name are not shown as they are.
std::string ShownEntry(const ZipEntry& anEntry)
{
    std::string shown = "entry \"";
    for (const char c : std::string_view(anEntry.name).substr(0, 80))
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    return shown + (anEntry.name.size() > 80 ? "...\"" : "\"");
}

bool LooksLikeZip(std::string_view aBytes) { return aBytes.starts_with(std::string_view("PK\x03\x04", 4)); }

std::vector<ZipEntry> ReadZipDirectory(std::string_view aBytes)
{
    const std::uint64_t end = FindEnd(aBytes);
    const Directory directory = ReadEnd(aBytes, end);
    const std::uint64_t directoryEnd = directory.offset + directory.size;
    std::vector<ZipEntry> entries;
    std::uint64_t total = 0;
    std::uint64_t at = directory.offset;
    for (std::uint32_t index = 0; index < directory.count; ++index) {
        ZipEntry entry = ReadEntry(aBytes, at, directoryEnd, directory.count);
        CheckSize(entry, total, aBytes.size());
        CheckLocalHeader(aBytes, entry, directory.offset);
        entries.push_back(std::move(entry));
    }
    if (at != directoryEnd)
        Refuse("'s central directory does not hold as many entries as its end record counts (" +
               std::to_string(directory.count) + ")");
    CheckNoOverlap(entries);
    return entries;
}

} // namespace wbs::xlsx
