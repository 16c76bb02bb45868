#include "Server/Xlsx/ZipContents.h"

#include "Server/Xlsx/PackageError.h"

#include <zlib.h>

#include <array>
#include <string>

namespace wbs::xlsx {
namespace {

constexpr std::uint32_t kStored = 0;
constexpr std::size_t kChunk = 64 * 1024; // inflated output is counted and checksummed, then dropped
#ifdef QUILLMARK_FUZZ_SKIPS_CRC
constexpr bool kComparesCrc = false; // see Server/Xlsx/CMakeLists.txt
#else
constexpr bool kComparesCrc = true;
#endif

[[noreturn]] void RefuseDamaged(const ZipEntry& anEntry, const std::string& aWhy)
{
    throw PackageError("the zip archive's " + ShownEntry(anEntry) + " is damaged: " + aWhy);
}

// A raw deflate stream (zip's method 8) owned for the length of one entry.
class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&mStream, -MAX_WBITS) != Z_OK)
            throw PackageError("the zip archive cannot be checked: zlib does not start");
    }
    ~Inflater() { inflateEnd(&mStream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& Stream() { return mStream; }

private:
    z_stream mStream{};
};

std::uint32_t Crc32(std::uint32_t aCrc, const unsigned char* aBytes, std::size_t aLength)
{
    return static_cast<std::uint32_t>(crc32_z(aCrc, aBytes, aLength));
}

// Inflates the entry's deflate stream chunk by chunk, handing each chunk to aSink, and refuses it
// when it is corrupt, ends early or unpacks to another size or CRC-32 than declared.
template <typename Sink>
void InflateChecked(std::string_view aData, const ZipEntry& anEntry, Sink&& aSink)
{
    Inflater inflater;
    z_stream& stream = inflater.Stream();
    // Entries are below 4 GiB (ZIP64 is refused), so one uInt holds the whole input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.data()));
    stream.avail_in = static_cast<uInt>(aData.size());
    std::array<unsigned char, kChunk> out;
    std::uint64_t total = 0;
    std::uint32_t crc = Crc32(0, nullptr, 0);
    for (;;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = out.size() - stream.avail_out;
        total += produced;
        if (total > anEntry.size)
            RefuseDamaged(anEntry, "it unpacks to more than the " + std::to_string(anEntry.size) +
                                       " bytes its directory declares (the rest would be cut off)");
        crc = Crc32(crc, out.data(), produced);
        aSink(out.data(), produced);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
            RefuseDamaged(anEntry, "its deflated data is corrupt");
        if (result == Z_MEM_ERROR)
            throw PackageError("the zip archive cannot be checked: zlib is out of memory");
        if (result == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0))
            RefuseDamaged(anEntry, "its deflated data ends early");
    }
    if (total != anEntry.size)
        RefuseDamaged(anEntry, "it unpacks to " + std::to_string(total) + " bytes, not the " +
                                   std::to_string(anEntry.size) + " its directory declares");
    if (kComparesCrc && crc != anEntry.crc)
        RefuseDamaged(anEntry, "its CRC-32 is not the one its directory declares");
}

void CheckStored(std::string_view aData, const ZipEntry& anEntry)
{
    if (kComparesCrc && Crc32(0, reinterpret_cast<const unsigned char*>(aData.data()), aData.size()) != anEntry.crc)
        RefuseDamaged(anEntry, "its CRC-32 is not the one its directory declares");
}

std::string_view DataOf(std::string_view aBytes, const ZipEntry& anEntry)
{
    return aBytes.substr(anEntry.dataOffset, anEntry.compressedSize);
}

} // namespace

void CheckZipEntry(std::string_view aBytes, const ZipEntry& anEntry)
{
    if (anEntry.method != kStored)
        InflateChecked(DataOf(aBytes, anEntry), anEntry, [](const unsigned char*, std::size_t) {});
    else
        CheckStored(DataOf(aBytes, anEntry), anEntry);
}

void CheckZipContents(std::string_view aBytes, const std::vector<ZipEntry>& anEntries)
{
    for (const ZipEntry& entry : anEntries)
        CheckZipEntry(aBytes, entry);
}

std::string ReadZipEntry(std::string_view aBytes, const ZipEntry& anEntry)
{
    const std::string_view data = DataOf(aBytes, anEntry);
    if (anEntry.method == kStored) {
        CheckStored(data, anEntry);
        return std::string(data);
    }
    std::string content;
    content.reserve(anEntry.size); // bounded by the directory's check, and verified as it fills
    InflateChecked(data, anEntry, [&](const unsigned char* aChunk, std::size_t aLength) {
        content.append(reinterpret_cast<const char*>(aChunk), aLength);
    });
    return content;
}

} // namespace wbs::xlsx
