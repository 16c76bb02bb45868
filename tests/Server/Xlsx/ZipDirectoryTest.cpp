// The zip directory check every package goes through before liborcus sees it: small archives
// built here, each with one field made hostile or inconsistent, refused with the reason by both
// package readers; the packages of honest writers still read.

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageLimits.h"
#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipContents.h"
#include "Server/Xlsx/ZipDirectory.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

struct Part {
    std::string name;
    std::string data;         // the bytes as stored: compressed ones for a deflated part
    std::uint32_t method = 0; // 0 stored, 8 deflated
    std::uint32_t size = 0;   // declared uncompressed size of a deflated part
    std::uint32_t crc = 0;    // of the uncompressed bytes
};

// A stored part, with its CRC-32.
Part Stored(std::string aName, std::string aData)
{
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(aData.data()), static_cast<uInt>(aData.size())));
    return Part{std::move(aName), std::move(aData), 0, 0, crc};
}

// A part deflated as zip writers do (a raw stream), padded with zeros to aPadTo bytes at least:
// what follows the stream's end is not read.
Part Deflated(std::string aName, const std::string& aData, std::size_t aPadTo = 0)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(aData.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.data()));
    stream.avail_in = static_cast<uInt>(aData.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(std::max<std::size_t>(stream.total_out, aPadTo), '\0');
    deflateEnd(&stream);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(aData.data()), static_cast<uInt>(aData.size())));
    return Part{std::move(aName), out, 8, static_cast<std::uint32_t>(aData.size()), crc};
}

// An archive laid out as writers lay it (local headers and data, the central directory, the end
// record), with where each record is, so that a case can change one field of one record.
struct Zip {
    std::string bytes;
    std::vector<std::size_t> local;
    std::vector<std::size_t> central;
    std::size_t end = 0;

    void Put16(std::size_t anAt, std::uint32_t aValue)
    {
        bytes[anAt] = static_cast<char>(aValue & 0xFF);
        bytes[anAt + 1] = static_cast<char>((aValue >> 8) & 0xFF);
    }
    void Put32(std::size_t anAt, std::uint32_t aValue)
    {
        Put16(anAt, aValue & 0xFFFF);
        Put16(anAt + 2, aValue >> 16);
    }
    // A field both headers hold, at its offset in the local header, changed in both.
    void PutBoth32(std::size_t anEntry, std::size_t aLocalOffset, std::uint32_t aValue)
    {
        Put32(local[anEntry] + aLocalOffset, aValue);
        Put32(central[anEntry] + aLocalOffset + 2, aValue);
    }
};

void Append16(std::string& anOut, std::uint32_t aValue)
{
    anOut.push_back(static_cast<char>(aValue & 0xFF));
    anOut.push_back(static_cast<char>((aValue >> 8) & 0xFF));
}

void Append32(std::string& anOut, std::uint32_t aValue)
{
    Append16(anOut, aValue & 0xFFFF);
    Append16(anOut, aValue >> 16);
}

// The fields local and central headers share, from the version needed to the name's length.
void AppendCommon(std::string& anOut, const Part& aPart)
{
    Append16(anOut, 20);
    Append16(anOut, 0);
    Append16(anOut, aPart.method);
    Append32(anOut, 0); // time and date
    Append32(anOut, aPart.crc);
    Append32(anOut, static_cast<std::uint32_t>(aPart.data.size()));
    Append32(anOut, aPart.method == 0 ? static_cast<std::uint32_t>(aPart.data.size()) : aPart.size);
    Append16(anOut, static_cast<std::uint32_t>(aPart.name.size()));
    Append16(anOut, 0);
}

Zip Build(const std::vector<Part>& aParts)
{
    Zip zip;
    for (const Part& part : aParts) {
        zip.local.push_back(zip.bytes.size());
        Append32(zip.bytes, 0x04034b50);
        AppendCommon(zip.bytes, part);
        zip.bytes += part.name + part.data;
    }
    const std::size_t directory = zip.bytes.size();
    for (std::size_t index = 0; index < aParts.size(); ++index) {
        zip.central.push_back(zip.bytes.size());
        Append32(zip.bytes, 0x02014b50);
        Append16(zip.bytes, 20);
        AppendCommon(zip.bytes, aParts[index]);
        Append16(zip.bytes, 0); // comment
        Append16(zip.bytes, 0); // disk
        Append16(zip.bytes, 0); // internal attributes
        Append32(zip.bytes, 0); // external attributes
        Append32(zip.bytes, static_cast<std::uint32_t>(zip.local[index]));
        zip.bytes += aParts[index].name;
    }
    zip.end = zip.bytes.size();
    Append32(zip.bytes, 0x06054b50);
    Append32(zip.bytes, 0); // disks
    Append16(zip.bytes, static_cast<std::uint32_t>(aParts.size()));
    Append16(zip.bytes, static_cast<std::uint32_t>(aParts.size()));
    Append32(zip.bytes, static_cast<std::uint32_t>(zip.end - directory));
    Append32(zip.bytes, static_cast<std::uint32_t>(directory));
    Append16(zip.bytes, 0);
    return zip;
}

// A stored part and a deflated one of 4000 bytes, its stream padded to 100 bytes.
Zip TwoParts()
{
    std::string rows;
    while (rows.size() < 4000)
        rows += "<row/>";
    rows.resize(4000);
    return Build({Stored("a.xml", "<a>stored</a>"), Deflated("b.xml", rows, 100)});
}

// Entries within their own bounds (1 MiB unpacked, any ratio allowed), and a stored part padding
// the file to aPadding bytes more. Honest ones hold the 1 MiB; the others an empty deflate block
// that declares it, which only the directory check may read.
std::vector<Part> ManySmallBombs(int aCount, std::size_t aPadding = 0, bool anHonest = false)
{
    const Part honest = Deflated("", std::string(1u << 20, '\0'));
    std::vector<Part> parts;
    for (int index = 0; index < aCount; ++index) {
        Part part = anHonest ? honest : Part{"", std::string("\x03\x00", 2), 8, 1u << 20};
        part.name = "p" + std::to_string(index) + ".xml";
        parts.push_back(std::move(part));
    }
    parts.push_back(Stored("padding.bin", std::string(aPadding, 'x')));
    return parts;
}

// Local header offsets of the fields the cases change (the central header's are 2 further).
constexpr std::size_t kFlags = 6;
constexpr std::size_t kMethod = 8;
constexpr std::size_t kCompressedSize = 18;
constexpr std::size_t kSize = 22;
constexpr std::size_t kCrc = 14;

std::uint32_t CrcOf(const Zip& aZip, std::size_t anEntry)
{
    const auto at = aZip.local[anEntry] + kCrc;
    const auto byte = [&](std::size_t anOffset) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(aZip.bytes[at + anOffset]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// b.xml of TwoParts deflated without a final block: the stream stops short of its end.
Part TruncatedRows()
{
    Part part = Deflated("b.xml", std::string(4000, 'r'));
    part.data.resize(part.data.size() / 2);
    return part;
}

std::string ReasonOf(const std::function<void()>& aRead)
{
    try {
        aRead();
    } catch (const xlsx::PackageError& error) {
        return error.what();
    }
    return "(read)";
}

TEST(ZipDirectory, ListsTheEntriesOfAnHonestArchiveWithWhereTheirBytesAre)
{
    const Zip zip = TwoParts();
    const std::vector<xlsx::ZipEntry> entries = xlsx::ReadZipDirectory(zip.bytes);
    xlsx::CheckZipContents(zip.bytes, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.xml");
    EXPECT_EQ(entries[0].size, 13u);
    EXPECT_EQ(entries[0].dataOffset, 30u + 5u);
    EXPECT_EQ(entries[1].name, "b.xml");
    EXPECT_EQ(entries[1].method, 8u);
    EXPECT_EQ(entries[1].compressedSize, 100u);
    EXPECT_EQ(entries[1].size, 4000u);
    EXPECT_EQ(entries[1].dataOffset, zip.local[1] + 30u + 5u);

    // Writers that stream put the sizes after the data and zeros in the local header.
    Zip streamed = TwoParts();
    streamed.Put16(streamed.local[1] + kFlags, 0x0008);
    streamed.Put32(streamed.local[1] + kCompressedSize, 0);
    streamed.Put32(streamed.local[1] + kSize, 0);
    EXPECT_EQ(xlsx::ReadZipDirectory(streamed.bytes).size(), 2u);
    xlsx::CheckZipContents(streamed.bytes, xlsx::ReadZipDirectory(streamed.bytes));

    // What all entries may unpack to grows with the file: 100 MiB from 1 MiB more than a small file's.
    const Zip many = Build(ManySmallBombs(100, 1u << 20, true));
    EXPECT_EQ(xlsx::ReadZipDirectory(many.bytes).size(), 101u);
    xlsx::CheckZipContents(many.bytes, xlsx::ReadZipDirectory(many.bytes));

    // The packages our writer makes, deflated by libxlsxwriter, pass and read.
    const std::string package = xlsx::WriteXlsx(test::FeatureWorkbook());
    EXPECT_GE(xlsx::ReadZipDirectory(package).size(), 10u);
    xlsx::CheckZipContents(package, xlsx::ReadZipDirectory(package));
    EXPECT_EQ(xlsx::ReadXlsx(package).sheets.size(), 2u);
}

// The rows past the directory's own: entries whose bytes do not unpack to what it declares, which
// liborcus would cut or zero-pad without a word. Both headers are changed alike.
TEST(ZipDirectory, RefusesAHostileOrInconsistentArchiveWithTheReasonBeforeLiborcusReadsIt)
{
    struct Refused {
        const char* name;
        std::function<void(Zip&)> change;
        std::string reason;
    };
    const std::vector<Refused> cases = {
        {"an entry declaring 2 GiB", [](Zip& z) { z.PutBoth32(1, kSize, 0x8B6D0001); },
         "entry \"b.xml\" unpacks to 2231 MiB, more than the server reads (512 MiB an entry)"},
        {"a compressed size past the file (liborcus allocates it)",
         [](Zip& z) { z.Put32(z.central[1] + kCompressedSize + 2, 0xFA0000F0); },
         "entry \"b.xml\" lies outside the file"},
        {"a ratio bomb: 2 MiB from 100 bytes", [](Zip& z) { z.PutBoth32(1, kSize, 2u << 20); },
         "entry \"b.xml\" would unpack to 2 MiB from 100 bytes, more than the 256 times its size the server reads"},
        {"entries past what a file of its size may unpack to", [](Zip& z) { z = Build(ManySmallBombs(100)); },
         "the zip archive unpacks to more than the 65 MiB the server reads from a file of 10 KiB (64 MiB and 64 times "
         "its "
         "size, 1024 MiB at most)"},
        {"a directory holding more entries than it declares",
         [](Zip& z) {
             z.Put16(z.end + 8, 1);
             z.Put16(z.end + 10, 1);
         },
         "central directory does not hold as many entries as its end record counts (1)"},
        {"a directory cut short of its entries",
         [](Zip& z) {
             z.Put16(z.end + 8, 3);
             z.Put16(z.end + 10, 3);
         },
         "central directory does not hold as many entries as its end record counts (3)"},
        {"a directory past the end record", [](Zip& z) { z.Put32(z.end + 12, 1000); },
         "central directory lies outside the file"},
        {"local and central sizes that differ", [](Zip& z) { z.Put32(z.local[1] + kSize, 3999); },
         "entry \"b.xml\" is described differently in its local header and in the central directory"},
        {"local and central names that differ", [](Zip& z) { z.bytes[z.local[0] + 30] = 'c'; },
         "entry \"a.xml\" is described differently in its local header and in the central directory"},
        {"a local header elsewhere", [](Zip& z) { z.Put32(z.central[1] + 42, 3); },
         "entry \"b.xml\" has no local header"},
        {"entries sharing bytes",
         [](Zip& z) {
             z.PutBoth32(0, kCompressedSize, 40);
             z.PutBoth32(0, kSize, 40);
         },
         "entry \"a.xml\" and entry \"b.xml\" overlap"},
        {"a stored entry with two sizes", [](Zip& z) { z.PutBoth32(0, kSize, 14); },
         "entry \"a.xml\" is stored with two different sizes"},
        {"another compression method",
         [](Zip& z) {
             z.Put16(z.local[1] + kMethod, 12);
             z.Put16(z.central[1] + kMethod + 2, 12);
         },
         "entry \"b.xml\" is compressed by method 12, which is not read"},
        {"an encrypted entry", [](Zip& z) { z.Put16(z.central[0] + kFlags + 2, 1); }, "entry \"a.xml\" is encrypted"},
        {"an archive of several disks", [](Zip& z) { z.Put16(z.end + 4, 1); }, "spans several disks"},
        {"a ZIP64 archive", [](Zip& z) { z.PutBoth32(1, kSize, 0xFFFFFFFF); }, "is a ZIP64 archive"},
        {"an end record cut short after the real one", [](Zip& z) { z.bytes += std::string("PK\x05\x06\0\0\0\0", 8); },
         "has an end record cut short"},
        {"no end record", [](Zip& z) { z.bytes.resize(z.end); }, "has no central directory"},
        {"a declared size smaller than the real one (liborcus cuts the entry)",
         [](Zip& z) { z.PutBoth32(1, kSize, 3000); },
         "entry \"b.xml\" is damaged: it unpacks to more than the 3000 bytes its directory declares"},
        {"a declared size larger than the real one (liborcus pads with zeros)",
         [](Zip& z) { z.PutBoth32(1, kSize, 4001); },
         "entry \"b.xml\" is damaged: it unpacks to 4000 bytes, not the 4001 its directory declares"},
        {"a wrong CRC-32 with the right size", [](Zip& z) { z.PutBoth32(1, kCrc, CrcOf(z, 1) ^ 0x100); },
         "entry \"b.xml\" is damaged: its CRC-32 is not the one its directory declares"},
        {"a stored entry's byte changed", [](Zip& z) { z.bytes[z.local[0] + 30 + 5 + 3] = 'S'; },
         "entry \"a.xml\" is damaged: its CRC-32 is not the one its directory declares"},
        {"a corrupt deflate stream", [](Zip& z) { z.bytes[z.local[1] + 30 + 5] = '\x07'; },
         "entry \"b.xml\" is damaged: its deflated data is corrupt"},
        {"a deflate stream that ends early",
         [](Zip& z) {
             z = Build({Stored("a.xml", "<a>stored</a>"), TruncatedRows()});
         },
         "entry \"b.xml\" is damaged: its deflated data ends early"},
    };
    for (const Refused& test : cases) {
        Zip zip = TwoParts();
        test.change(zip);
        const std::string reason =
            ReasonOf([&] { xlsx::CheckZipContents(zip.bytes, xlsx::ReadZipDirectory(zip.bytes)); });
        EXPECT_TRUE(reason.starts_with("the zip archive") && reason.find(test.reason) != std::string::npos)
            << test.name << ": " << reason;
        EXPECT_EQ(ReasonOf([&] { xlsx::ReadXlsx(zip.bytes); }), reason) << test.name;
        EXPECT_EQ(ReasonOf([&] { xlsx::ReadOds(zip.bytes); }), reason) << test.name;
        EXPECT_EQ(xlsx::KindOfPackage(zip.bytes), xlsx::PackageKind::Other) << test.name;
    }
}

} // namespace
} // namespace wbs::test
