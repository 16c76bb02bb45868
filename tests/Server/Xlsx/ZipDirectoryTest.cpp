// The zip directory check every package goes through before liborcus sees it: small archives
// built here, each with one field made hostile or inconsistent, refused with the reason by both
// package readers; the packages of honest writers still read.

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageLimits.h"
#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipDirectory.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wbs {
namespace {

struct Part {
    std::string name;
    std::string data;             // the bytes as stored: compressed ones for a deflated part
    std::uint32_t method = 0;     // 0 stored, 8 deflated
    std::uint32_t size = 0;       // declared uncompressed size of a deflated part
};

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
    Append32(anOut, 0x12345678); // CRC: read by neither side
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

// A stored part and a deflated one (an empty deflate block and padding: no case inflates it).
Zip TwoParts()
{
    return Build({Part{"a.xml", "<a>stored</a>"}, Part{"b.xml", std::string("\x03\x00", 2) + std::string(98, '\0'), 8, 4000}});
}

// Entries within their own bounds (1 MiB declared, any ratio allowed), and a stored part padding
// the file to aPadding bytes more.
std::vector<Part> ManySmallBombs(int aCount, std::size_t aPadding = 0)
{
    std::vector<Part> parts;
    for (int index = 0; index < aCount; ++index)
        parts.push_back(Part{"p" + std::to_string(index) + ".xml", std::string("\x03\x00", 2), 8, 1u << 20});
    parts.push_back(Part{"padding.bin", std::string(aPadding, 'x')});
    return parts;
}

// Local header offsets of the fields the cases change (the central header's are 2 further).
constexpr std::size_t kFlags = 6;
constexpr std::size_t kMethod = 8;
constexpr std::size_t kCompressedSize = 18;
constexpr std::size_t kSize = 22;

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

    // What all entries may unpack to grows with the file: 100 MiB from 1 MiB more than a small file's.
    EXPECT_EQ(xlsx::ReadZipDirectory(Build(ManySmallBombs(100, 1u << 20)).bytes).size(), 101u);

    // The packages our writer makes, deflated by libxlsxwriter, pass and read.
    const std::string package = xlsx::WriteXlsx(test::FeatureWorkbook());
    EXPECT_GE(xlsx::ReadZipDirectory(package).size(), 10u);
    EXPECT_EQ(xlsx::ReadXlsx(package).sheets.size(), 2u);
}

TEST(ZipDirectory, RefusesAHostileOrInconsistentArchiveWithTheReasonBeforeAnythingIsInflated)
{
    struct Refused {
        const char* name;
        std::function<void(Zip&)> change;
        std::string reason;
    };
    const std::vector<Refused> cases = {
        {"an entry declaring 2 GiB", [](Zip& z) { z.PutBoth32(1, kSize, 0x8B6D0001); },
         "entry \"b.xml\" unpacks to 2231 MiB, more than the server reads (512 MiB an entry)"},
        {"a compressed size past the file (liborcus allocates it)", [](Zip& z) { z.Put32(z.central[1] + kCompressedSize + 2, 0xFA0000F0); },
         "entry \"b.xml\" lies outside the file"},
        {"a ratio bomb: 2 MiB from 100 bytes", [](Zip& z) { z.PutBoth32(1, kSize, 2u << 20); },
         "entry \"b.xml\" would unpack to 2 MiB from 100 bytes, more than the 256 times its size the server reads"},
        {"entries past what a file of its size may unpack to", [](Zip& z) { z = Build(ManySmallBombs(100)); },
         "the zip archive unpacks to more than the 65 MiB the server reads from a file of 10 KiB (64 MiB and 64 times its "
         "size, 1024 MiB at most)"},
        {"a directory holding more entries than it declares", [](Zip& z) { z.Put16(z.end + 8, 1); z.Put16(z.end + 10, 1); },
         "central directory does not hold as many entries as its end record counts (1)"},
        {"a directory cut short of its entries", [](Zip& z) { z.Put16(z.end + 8, 3); z.Put16(z.end + 10, 3); },
         "central directory does not hold as many entries as its end record counts (3)"},
        {"a directory past the end record", [](Zip& z) { z.Put32(z.end + 12, 1000); }, "central directory lies outside the file"},
        {"local and central sizes that differ", [](Zip& z) { z.Put32(z.local[1] + kSize, 3999); },
         "entry \"b.xml\" is described differently in its local header and in the central directory"},
        {"local and central names that differ", [](Zip& z) { z.bytes[z.local[0] + 30] = 'c'; },
         "entry \"a.xml\" is described differently in its local header and in the central directory"},
        {"a local header elsewhere", [](Zip& z) { z.Put32(z.central[1] + 42, 3); }, "entry \"b.xml\" has no local header"},
        {"entries sharing bytes", [](Zip& z) { z.PutBoth32(0, kCompressedSize, 40); z.PutBoth32(0, kSize, 40); },
         "entry \"a.xml\" and entry \"b.xml\" overlap"},
        {"a stored entry with two sizes", [](Zip& z) { z.PutBoth32(0, kSize, 14); }, "entry \"a.xml\" is stored with two different sizes"},
        {"another compression method", [](Zip& z) { z.Put16(z.local[1] + kMethod, 12); z.Put16(z.central[1] + kMethod + 2, 12); },
         "entry \"b.xml\" is compressed by method 12, which is not read"},
        {"an encrypted entry", [](Zip& z) { z.Put16(z.central[0] + kFlags + 2, 1); }, "entry \"a.xml\" is encrypted"},
        {"an archive of several disks", [](Zip& z) { z.Put16(z.end + 4, 1); }, "spans several disks"},
        {"a ZIP64 archive", [](Zip& z) { z.PutBoth32(1, kSize, 0xFFFFFFFF); }, "is a ZIP64 archive"},
        {"an end record cut short after the real one", [](Zip& z) { z.bytes += std::string("PK\x05\x06\0\0\0\0", 8); },
         "has an end record cut short"},
        {"no end record", [](Zip& z) { z.bytes.resize(z.end); }, "has no central directory"},
    };
    for (const Refused& test : cases) {
        Zip zip = TwoParts();
        test.change(zip);
        const std::string reason = ReasonOf([&] { xlsx::ReadZipDirectory(zip.bytes); });
        EXPECT_TRUE(reason.starts_with("the zip archive") && reason.find(test.reason) != std::string::npos) << test.name << ": " << reason;
        EXPECT_EQ(ReasonOf([&] { xlsx::ReadXlsx(zip.bytes); }), reason) << test.name;
        EXPECT_EQ(ReasonOf([&] { xlsx::ReadOds(zip.bytes); }), reason) << test.name;
        EXPECT_EQ(xlsx::KindOfPackage(zip.bytes), xlsx::PackageKind::Other) << test.name;
    }
}

} // namespace
} // namespace wbs
