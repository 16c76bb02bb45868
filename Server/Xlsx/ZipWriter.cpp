#include "Server/Xlsx/ZipWriter.h"

#include "Server/Xlsx/PackageError.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace wbs::xlsx {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kStored = 0;
constexpr std::uint32_t kDeflated = 8;
constexpr std::uint32_t kVersion = 20;
constexpr std::uint32_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1 January 1980, as libxlsxwriter dates its entries
constexpr std::uint64_t kLimit = 0xFFFFFFFE;                // beyond, ZIP64 would be needed
constexpr std::size_t kLocalHeaderSize = 30;

void Put16(std::string& anOut, std::uint32_t aValue)
{
    anOut.push_back(static_cast<char>(aValue & 0xFF));
    anOut.push_back(static_cast<char>((aValue >> 8) & 0xFF));
}

void Put32(std::string& anOut, std::uint64_t aValue)
{
    Put16(anOut, static_cast<std::uint32_t>(aValue & 0xFFFF));
    Put16(anOut, static_cast<std::uint32_t>((aValue >> 16) & 0xFFFF));
}

void Patch32(std::string& anOut, std::size_t anAt, std::uint64_t aValue)
{
    for (int byte = 0; byte < 4; ++byte)
        anOut[anAt + byte] = static_cast<char>((aValue >> (8 * byte)) & 0xFF);
}

std::uint32_t Crc32(std::uint32_t aCrc, std::string_view aBytes)
{
    return static_cast<std::uint32_t>(
        crc32_z(aCrc, reinterpret_cast<const unsigned char*>(aBytes.data()), aBytes.size()));
}

} // namespace

// One raw deflate stream (zip's method 8), made at the first deflated entry and reset for each.
struct ZipWriter::Deflater {
    explicit Deflater(int aLevel)
    {
        if (deflateInit2(&stream, aLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw PackageError("the package cannot be compressed: zlib does not start");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream stream{};
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::array<unsigned char, 64 * 1024> out;
};

ZipWriter::ZipWriter(int aLevel) : mLevel(aLevel) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::CheckSize(std::uint64_t aSize, std::string_view aName) const
{
    if (aSize > kLimit || mOut.size() > kLimit - aSize)
        throw PackageError("the package would be larger than 4 GiB, which is not written (at its part " +
                           std::string(aName) + ")");
}

void ZipWriter::PutLocalHeader(const Written& anEntry)
{
    Put32(mOut, kLocalSignature);
    Put16(mOut, kVersion);
    Put16(mOut, 0); // no data descriptor: the sizes are patched in when known
    Put16(mOut, anEntry.method);
    Put16(mOut, 0);
    Put16(mOut, kDosDate);
    Put32(mOut, anEntry.crc);
    Put32(mOut, anEntry.compressedSize);
    Put32(mOut, anEntry.size);
    Put16(mOut, static_cast<std::uint32_t>(anEntry.name.size()));
    Put16(mOut, 0);
    mOut.append(anEntry.name);
}

void ZipWriter::PatchLocalHeader(const Written& anEntry)
{
    Patch32(mOut, anEntry.localOffset + 14, anEntry.crc);
    Patch32(mOut, anEntry.localOffset + 18, anEntry.compressedSize);
    Patch32(mOut, anEntry.localOffset + 22, anEntry.size);
}

void ZipWriter::Copy(std::string_view anArchive, const ZipEntry& anEntry)
{
    CheckSize(anEntry.compressedSize + kLocalHeaderSize + anEntry.name.size(), anEntry.name);
    Written entry{anEntry.name, anEntry.method, anEntry.crc, anEntry.compressedSize, anEntry.size, mOut.size()};
    PutLocalHeader(entry);
    mOut.append(anArchive.substr(anEntry.dataOffset, anEntry.compressedSize));
    mEntries.push_back(std::move(entry));
}

void ZipWriter::AddStored(std::string_view aName, std::string_view aContent)
{
    CheckSize(aContent.size() + kLocalHeaderSize + aName.size(), aName);
    Written entry{std::string(aName), kStored, Crc32(0, aContent), aContent.size(), aContent.size(), mOut.size()};
    PutLocalHeader(entry);
    mOut.append(aContent);
    mEntries.push_back(std::move(entry));
}

void ZipWriter::BeginEntry(std::string_view aName)
{
    CheckSize(kLocalHeaderSize + aName.size(), aName);
    if (!mDeflater) {
        mDeflater = std::make_unique<Deflater>(mLevel);
        mBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    } else if (deflateReset(&mDeflater->stream) != Z_OK)
        throw PackageError("the package cannot be compressed: zlib does not start");
    mDeflater->crc = Crc32(0, {});
    mDeflater->size = 0;
    Written entry{std::string(aName), kDeflated, 0, 0, 0, mOut.size()};
    PutLocalHeader(entry);
    mEntries.push_back(std::move(entry));
    mInEntry = true;
    mFill = 0;
}

void ZipWriter::AppendLong(std::string_view aBytes)
{
    while (!aBytes.empty()) {
        if (mFill == kBufferSize)
            Deflate(false);
        const std::size_t taken = std::min(aBytes.size(), kBufferSize - mFill);
        std::memcpy(mBuffer.get() + mFill, aBytes.data(), taken);
        mFill += taken;
        aBytes.remove_prefix(taken);
    }
}

// The buffer's content deflated onto the archive; with aFinish, the end of the entry's stream.
void ZipWriter::Deflate(bool aFinish)
{
    Deflater& deflater = *mDeflater;
    const std::string_view input(mBuffer.get(), mFill);
    deflater.crc = Crc32(deflater.crc, input);
    deflater.size += input.size();
    CheckSize(deflater.size, mEntries.back().name);
    z_stream& stream = deflater.stream;
    stream.next_in = reinterpret_cast<Bytef*>(mBuffer.get());
    stream.avail_in = static_cast<uInt>(mFill);
    int result = Z_OK;
    do {
        stream.next_out = deflater.out.data();
        stream.avail_out = static_cast<uInt>(deflater.out.size());
        result = deflate(&stream, aFinish ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            throw PackageError("the package cannot be compressed: zlib fails");
        const std::size_t produced = deflater.out.size() - stream.avail_out;
        CheckSize(produced, mEntries.back().name);
        mOut.append(reinterpret_cast<const char*>(deflater.out.data()), produced);
    } while (stream.avail_out == 0 || (aFinish && result != Z_STREAM_END));
    mFill = 0;
}

void ZipWriter::EndEntry()
{
    Deflate(true);
    Written& entry = mEntries.back();
    entry.crc = mDeflater->crc;
    entry.size = mDeflater->size;
    entry.compressedSize = mOut.size() - entry.localOffset - kLocalHeaderSize - entry.name.size();
    PatchLocalHeader(entry);
    mInEntry = false;
}

std::string ZipWriter::Finish()
{
    if (mInEntry)
        EndEntry();
    const std::uint64_t directory = mOut.size();
    for (const Written& entry : mEntries) {
        CheckSize(46 + entry.name.size(), entry.name);
        Put32(mOut, kEntrySignature);
        Put16(mOut, kVersion);
        Put16(mOut, kVersion);
        Put16(mOut, 0);
        Put16(mOut, entry.method);
        Put16(mOut, 0);
        Put16(mOut, kDosDate);
        Put32(mOut, entry.crc);
        Put32(mOut, entry.compressedSize);
        Put32(mOut, entry.size);
        Put16(mOut, static_cast<std::uint32_t>(entry.name.size()));
        Put16(mOut, 0);
        Put16(mOut, 0);
        Put16(mOut, 0);
        Put16(mOut, 0);
        Put32(mOut, 0);
        Put32(mOut, entry.localOffset);
        mOut.append(entry.name);
    }
    if (mEntries.size() >= 0xFFFF)
        throw PackageError("the package would hold more than 65,534 parts, which is not written");
    const std::uint64_t directorySize = mOut.size() - directory;
    Put32(mOut, kEndSignature);
    Put16(mOut, 0);
    Put16(mOut, 0);
    Put16(mOut, static_cast<std::uint32_t>(mEntries.size()));
    Put16(mOut, static_cast<std::uint32_t>(mEntries.size()));
    Put32(mOut, directorySize);
    Put32(mOut, directory);
    Put16(mOut, 0);
    return std::move(mOut);
}

} // namespace wbs::xlsx
