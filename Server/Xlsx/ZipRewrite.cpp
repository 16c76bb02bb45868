#include "Server/Xlsx/ZipRewrite.h"

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/ZipDirectory.h"

#include <array>
#include <cstdint>

namespace wbs::xlsx {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = value & 1 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[index] = value;
    }
    return table;
}

std::uint32_t Crc32(std::string_view aBytes)
{
    static constexpr std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : aBytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFF;
}

std::uint32_t Read16(std::string_view aBytes, std::size_t anAt)
{
    return static_cast<unsigned char>(aBytes[anAt]) | static_cast<unsigned char>(aBytes[anAt + 1]) << 8;
}

std::uint32_t Read32(std::string_view aBytes, std::size_t anAt)
{
    return Read16(aBytes, anAt) | Read16(aBytes, anAt + 2) << 16;
}

void Put16(std::string& anOut, std::uint32_t aValue)
{
    anOut.push_back(static_cast<char>(aValue & 0xFF));
    anOut.push_back(static_cast<char>((aValue >> 8) & 0xFF));
}

void Put32(std::string& anOut, std::uint32_t aValue)
{
    Put16(anOut, aValue & 0xFFFF);
    Put16(anOut, aValue >> 16);
}

struct EntryRecord {
    std::string name;
    std::uint32_t method = 0;
    std::uint32_t time = 0;
    std::uint32_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localOffset = 0;
};

void Check(bool aCondition)
{
    if (!aCondition)
        throw PackageError("the zip archive is damaged");
}

} // namespace

std::string RewriteZip(std::string_view anArchive, const std::map<std::string, std::string>& aReplacements)
{
    ReadZipDirectory(anArchive); // the bounds and the ZIP64 refusal
    std::size_t end = anArchive.size() - 22;
    while (Read32(anArchive, end) != kEndSignature)
        --end;
    const std::uint32_t count = Read16(anArchive, end + 10);
    std::size_t at = Read32(anArchive, end + 16);
    std::string out;
    out.reserve(anArchive.size());
    std::vector<EntryRecord> written;
    for (std::uint32_t index = 0; index < count; ++index) {
        Check(at + 46 <= end && Read32(anArchive, at) == kEntrySignature);
        EntryRecord entry;
        entry.method = Read16(anArchive, at + 10);
        entry.time = Read16(anArchive, at + 12);
        entry.date = Read16(anArchive, at + 14);
        entry.crc = Read32(anArchive, at + 16);
        entry.compressedSize = Read32(anArchive, at + 20);
        entry.size = Read32(anArchive, at + 24);
        const std::size_t nameLength = Read16(anArchive, at + 28);
        const std::size_t skip = nameLength + Read16(anArchive, at + 30) + Read16(anArchive, at + 32);
        const std::size_t local = Read32(anArchive, at + 42);
        Check(at + 46 + nameLength <= end);
        entry.name = std::string(anArchive.substr(at + 46, nameLength));
        at += 46 + skip;

        std::string_view data;
        const auto replacement = aReplacements.find(entry.name);
        if (replacement != aReplacements.end()) {
            data = replacement->second;
            entry.method = 0;
            entry.crc = Crc32(data);
            entry.compressedSize = entry.size = static_cast<std::uint32_t>(data.size());
        } else {
            Check(local + 30 <= anArchive.size() && Read32(anArchive, local) == kLocalSignature);
            const std::size_t dataStart = local + 30 + Read16(anArchive, local + 26) + Read16(anArchive, local + 28);
            Check(dataStart + entry.compressedSize <= anArchive.size());
            data = anArchive.substr(dataStart, entry.compressedSize);
        }
        Check(out.size() <= UINT32_MAX - data.size() - 30 - entry.name.size());
        entry.localOffset = static_cast<std::uint32_t>(out.size());
        Put32(out, kLocalSignature);
        Put16(out, 20);
        Put16(out, 0); // no data descriptor: the sizes are known
        Put16(out, entry.method);
        Put16(out, entry.time);
        Put16(out, entry.date);
        Put32(out, entry.crc);
        Put32(out, entry.compressedSize);
        Put32(out, entry.size);
        Put16(out, static_cast<std::uint32_t>(entry.name.size()));
        Put16(out, 0);
        out.append(entry.name);
        out.append(data);
        written.push_back(std::move(entry));
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (const EntryRecord& entry : written) {
        Put32(out, kEntrySignature);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, entry.method);
        Put16(out, entry.time);
        Put16(out, entry.date);
        Put32(out, entry.crc);
        Put32(out, entry.compressedSize);
        Put32(out, entry.size);
        Put16(out, static_cast<std::uint32_t>(entry.name.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, entry.localOffset);
        out.append(entry.name);
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directory);
    Put32(out, kEndSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(written.size()));
    Put16(out, static_cast<std::uint32_t>(written.size()));
    Put32(out, directorySize);
    Put32(out, directory);
    Put16(out, 0);
    return out;
}

} // namespace wbs::xlsx
