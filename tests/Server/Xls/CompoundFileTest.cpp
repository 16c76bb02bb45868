// The compound file container: what the writer lays out, the reader finds again, including the
// forms only other programs write (streams in small sectors, FATs beyond 109 sectors).

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/FileError.h"

#include <gtest/gtest.h>

#include <random>

namespace wbs::xls::test {
namespace {

std::string Pattern(std::size_t aSize)
{
    std::string bytes(aSize, '\0');
    std::mt19937 random(static_cast<unsigned>(aSize));
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(CompoundFile, StreamsOfEverySizeComeBackWhole)
{
    // 109 FAT sectors describe about 7 MB; the largest size needs the DIFAT chain beyond them.
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                                   std::size_t{100000}, std::size_t{109 * 128 * 512 + 3 * 512 + 17}}) {
        const std::string stream = Pattern(size);
        const std::string file = WriteWorkbookCompoundFile(stream);
        EXPECT_EQ(file.size() % 512, 0u);
        std::string expected = stream;
        if (expected.size() < 4096)
            expected.resize(4096, '\0'); // short streams are padded to stay in ordinary sectors
        EXPECT_EQ(ReadWorkbookStream(file), expected) << size;
    }
}

// A version 3 compound file whose "Workbook" stream lives in 64-byte small sectors, as other
// programs write streams below 4096 bytes: header, FAT, directory, small-sector table, container.
std::string SmallStreamFile(const std::string& aStream)
{
    const std::size_t smallSectors = (aStream.size() + 63) / 64;
    std::string container = aStream;
    container.resize(smallSectors * 64, '\0');
    const std::size_t containerSectors = (container.size() + 511) / 512;
    container.resize(containerSectors * 512, '\0');

    std::string file;
    file.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(16, '\0');
    for (const std::uint16_t v : {0x003E, 0x0003, 0xFFFE, 9, 6})
        PutU16(file, v);
    file.append(6, '\0');
    for (const std::uint32_t v : {0u, 1u, 1u, 0u, 4096u, 2u, 1u, 0xFFFFFFFEu, 0u})
        PutU32(file, v);
    PutU32(file, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        PutU32(file, 0xFFFFFFFF);

    std::string fat;
    PutU32(fat, 0xFFFFFFFD);                           // sector 0: the FAT
    PutU32(fat, 0xFFFFFFFE);                           // sector 1: the directory
    PutU32(fat, 0xFFFFFFFE);                           // sector 2: the small-sector table
    for (std::size_t i = 0; i < containerSectors; ++i) // sectors 3...: the container
        PutU32(fat, i + 1 < containerSectors ? static_cast<std::uint32_t>(4 + i) : 0xFFFFFFFE);
    fat.resize(512, '\xFF');

    auto entry = [](std::u16string_view aName, std::uint8_t aType, std::uint32_t aChild, std::uint32_t aStart,
                    std::uint32_t aSize) {
        std::string e;
        for (const char16_t c : aName)
            PutU16(e, c);
        e.resize(64, '\0');
        PutU16(e, static_cast<std::uint16_t>((aName.size() + 1) * 2));
        PutU8(e, aType);
        PutU8(e, 1);
        PutU32(e, 0xFFFFFFFF);
        PutU32(e, 0xFFFFFFFF);
        PutU32(e, aChild);
        e.append(36, '\0');
        PutU32(e, aStart);
        PutU32(e, aSize);
        PutU32(e, 0);
        return e;
    };
    std::string directory = entry(u"Root Entry", 5, 1, 3, static_cast<std::uint32_t>(smallSectors * 64)) +
                            entry(u"Workbook", 2, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(aStream.size()));
    directory.resize(512, '\0');

    std::string smallFat;
    for (std::size_t i = 0; i < smallSectors; ++i)
        PutU32(smallFat, i + 1 < smallSectors ? static_cast<std::uint32_t>(i + 1) : 0xFFFFFFFE);
    smallFat.resize(512, '\xFF');
    return file + fat + directory + smallFat + container;
}

TEST(CompoundFile, StreamsInSmallSectorsAreRead)
{
    for (const std::size_t size : {std::size_t{1}, std::size_t{64}, std::size_t{1000}, std::size_t{4095}}) {
        const std::string stream = Pattern(size);
        EXPECT_EQ(ReadWorkbookStream(SmallStreamFile(stream)), stream) << size;
    }
}

TEST(CompoundFile, BrokenSmallSectorChainsAreRefused)
{
    std::string file = SmallStreamFile(Pattern(1000));
    SetU32At(file, 3 * 512 + 4 * 3, 1); // the small-sector chain loops back
    EXPECT_THROW(ReadWorkbookStream(file), FileError);
    file = SmallStreamFile(Pattern(1000));
    SetU32At(file, 3 * 512 + 4 * 3, 5000); // ... or leaves the table
    EXPECT_THROW(ReadWorkbookStream(file), FileError);
}

} // namespace
} // namespace wbs::xls::test
