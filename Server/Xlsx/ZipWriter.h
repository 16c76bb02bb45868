#pragma once
// A zip archive written into memory: entries copied from another archive with their compressed
// bytes untouched, entries given whole and stored, and entries deflated with zlib while their
// content is streamed in, so that a large sheet part is never held whole before it is compressed.
// No ZIP64: an archive or entry past 4 GiB is refused (PackageError), as the reader refuses it.

#include "Server/Xlsx/ZipDirectory.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

class ZipWriter {
public:
    // aLevel is zlib's compression level for the deflated entries (1 fastest to 9 smallest).
    explicit ZipWriter(int aLevel);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // anEntry as anArchive holds it (one of ReadZipDirectory(anArchive)'s entries).
    void Copy(std::string_view anArchive, const ZipEntry& anEntry);
    void AddStored(std::string_view aName, std::string_view aContent);

    // A deflated entry: BeginEntry, its content in any number of Append calls, EndEntry.
    void BeginEntry(std::string_view aName);
    void Append(std::string_view aBytes)
    {
        if (aBytes.size() > kBufferSize - mFill) [[unlikely]]
            return AppendLong(aBytes);
        std::memcpy(mBuffer.get() + mFill, aBytes.data(), aBytes.size());
        mFill += aBytes.size();
    }
    void Append(char aByte)
    {
        if (mFill == kBufferSize) [[unlikely]]
            Deflate(false);
        mBuffer[mFill++] = aByte;
    }
    void EndEntry();

    // The archive with its central directory; nothing may be added after.
    std::string Finish();

private:
    static constexpr std::size_t kBufferSize = 64 * 1024; // content deflated a buffer at a time

    struct Written {
        std::string name;
        std::uint32_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localOffset = 0;
    };

    void AppendLong(std::string_view aBytes);
    void Deflate(bool aFinish);
    void PutLocalHeader(const Written& anEntry);
    void PatchLocalHeader(const Written& anEntry);
    void CheckSize(std::uint64_t aSize, std::string_view aName) const;

    struct Deflater;
    int mLevel;
    std::unique_ptr<Deflater> mDeflater;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mFill = 0;
    bool mInEntry = false;
    std::vector<Written> mEntries;
    std::string mOut;
};

} // namespace wbs::xlsx
