// Files ReadXls must refuse: foreign, truncated, damaged and older-format files, each with a
// clear reason and never a crash or a partial workbook.

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"

#include <gtest/gtest.h>

namespace wbs::test {
namespace {

using test::Constant;
using test::Formula;

// A workbook of a few sheets and kinds of cell; with 300 rows its shared strings continue
// beyond one record.
std::string SampleFile(std::uint32_t aRows = 300)
{
    WorkbookData workbook;
    workbook.fonts.push_back(Font{"Courier New", 12, true, false, 0x0000FF});
    workbook.formats.push_back(CellFormat{1, true, 0x00FF00});
    // The three sheets are alike but for the sheet number in each text, so none of the strings
    // repeats: 300 rows give 900 distinct shared strings, 8 rows only 24.
    for (int s = 0; s < 3; ++s) {
        test::SheetSpec sheet;
        sheet.name = "Sheet" + std::to_string(s + 1);
        for (std::uint32_t r = 0; r < aRows; ++r) {
            sheet.cells[{r, 0}] = Constant(r * 1.5);
            // The last argument is the format index: even rows use format 0, odd rows format 1,
            // the bold and filled one added above.
            sheet.cells[{r, 1}] =
                Constant("text number " + std::to_string(r) + " of sheet " + std::to_string(s), r % 2);
        }
        sheet.cells[{0, 2}] = Formula("=SUM(A1:A300)&B1", std::string("x"));
        sheet.columnWidths[1] = 20;
        sheet.rowHeights[3] = 30;
        test::Add(workbook, sheet);
    }
    return WriteXls(workbook);
}

// Position of the "Workbook" directory entry's name in a file the writer made.
std::size_t WorkbookEntry(const std::string& aFile)
{
    // The name is stored as 16-bit characters, so each letter is followed by a zero byte. The
    // explicit length of 16 keeps the literal from ending at the first of them.
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    // The search runs from the end because the directory lies behind the workbook stream.
    const std::size_t at = aFile.rfind(name);
    EXPECT_NE(at, std::string::npos);
    return at;
}

// Turns the outcome of a read into text: the message of the FileError, or "(read N sheets)" when
// the file was accepted. Any other exception passes through and fails the calling test, so a wrong
// exception type is not taken for a refusal.
std::string Refusal(std::string_view aBytes)
{
    try {
        const WorkbookData workbook = ReadXls(aBytes);
        return "(read " + std::to_string(workbook.sheets.size()) + " sheets)";
    } catch (const FileError& e) {
        return e.what();
    }
}

// Each case damages one thing in a file that is otherwise good, so the reason given can be traced
// to that one change.
TEST(XlsRefusal, ForeignAndDamagedFilesAreRefusedWithTheirReason)
{
    const std::string good = SampleFile();
    // Offset 76 of a compound file header holds the number of the first FAT sector.
    const std::uint32_t fatSector = xls::GetU32(good, 76);
    // Sector numbers start behind the 512-byte header, hence the + 1: sector 0 is at offset 512,
    // sector 1 at 1024.
    const std::size_t fatOffset = (fatSector + 1) * 512;
    auto patched = [&](auto aChange) {
        std::string file = good;
        aChange(file);
        return file;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    // The workbook stream starts in sector 0, so its BOF record has its id at offset 512, its
    // length at 514 and its version at 516. FAT entries take four bytes and give the next sector:
    // setting entry 2 to 1 makes the chain run 0, 1, 2, 1 and so on, while 0xFFFFFFFE in entry 1
    // ends it after two sectors. In a directory entry the stream size is 120 bytes after the start
    // of the name.
    const std::vector<Case> cases = {
        {"empty file", "", "the file is empty"},
        {"text file", "Name;Value\nA;1\n", "no compound file signature"},
        {"zip archive", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(200, 'z'), "zip archive"},
        {"bare BIFF5 stream", std::string("\x09\x08\x08\x00\x00\x05\x05\x00", 8), "older than 97"},
        {"header only", good.substr(0, 300), "header is incomplete"},
        {"no byte order mark", patched([](std::string& f) { f[28] = 0; }), "byte order mark"},
        {"bad sector size", patched([](std::string& f) { xls::SetU16At(f, 30, 30); }), "sector size"},
        {"no Workbook stream", patched([&](std::string& f) { f[WorkbookEntry(f)] = 'N'; }),
         "without a Workbook stream"},
        {"BIFF5 version in BOF", patched([](std::string& f) { xls::SetU16At(f, 512 + 4, 0x0500); }), "Excel 5.0/95"},
        {"unknown BIFF version", patched([](std::string& f) { xls::SetU16At(f, 512 + 4, 0x0700); }),
         "unknown BIFF version"},
        {"FAT chain loops", patched([&](std::string& f) { xls::SetU32At(f, fatOffset + 4 * 2, 1); }), "chain loops"},
        {"FAT chain leaves the table",
         patched([&](std::string& f) { xls::SetU32At(f, fatOffset + 4 * 1, 0x00FFFFFF); }),
         "outside the allocation table"},
        {"FAT chain ends early", patched([&](std::string& f) { xls::SetU32At(f, fatOffset + 4 * 1, 0xFFFFFFFE); }),
         "ends before its stated size"},
        {"FAT sector beyond the file", patched([](std::string& f) { xls::SetU32At(f, 76, 99999); }),
         "beyond the end of the file"},
        {"FAT count beyond the file", patched([](std::string& f) { xls::SetU32At(f, 44, 99999); }),
         "FAT is larger than the file"},
        {"directory beyond the file", patched([](std::string& f) { xls::SetU32At(f, 48, 99999); }),
         "outside the allocation table"},
        {"stream larger than the file",
         patched([&](std::string& f) { xls::SetU32At(f, WorkbookEntry(f) + 120, 0x7FFFFFFF); }),
         "larger than the file"},
        {"record runs past the stream", patched([](std::string& f) { xls::SetU16At(f, 512 + 2, 0xFFF0); }),
         "runs past the end"},
        {"globals without BOF", patched([](std::string& f) { xls::SetU16At(f, 512, 0x0042); }),
         "does not begin with a BOF"},
        // The record after the 20-byte BOF turned into FILEPASS: the rest would be encrypted.
        {"password protection", patched([](std::string& f) { xls::SetU16At(f, 512 + 20, 0x002F); }),
         "protected by a password"},
    };
    for (const Case& c : cases) {
        const std::string message = Refusal(c.bytes);
        // A file that was read also fails here, since "(read 3 sheets)" holds none of the reasons.
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
}

TEST(XlsRefusal, EveryTruncationIsRefused)
{
    const std::string good = SampleFile();
    // Without this check a writer or reader that failed on the whole file would make every cut
    // below look properly refused.
    ASSERT_NO_THROW(ReadXls(good));
    // Below 600 bytes each length is tried, which covers the header and the first records. After
    // that the step is 61, which shares no factor with 512, so the cuts fall at changing places
    // within the sectors.
    for (std::size_t length = 0; length < good.size(); length += length < 600 ? 1 : 61) {
        const std::string message = Refusal(std::string_view(good).substr(0, length));
        EXPECT_EQ(message.find("(read"), std::string::npos) << "cut at " << length;
        EXPECT_FALSE(message.empty()) << "cut at " << length;
    }
}

TEST(XlsRefusal, DamagedRecordsInsideTheStreamAreRefusedOrReadWhole)
{
    // Every byte of the workbook stream changed in turn: the reader either refuses with a
    // FileError or returns a complete workbook; it never crashes nor throws anything else.
    const std::string good = SampleFile(8);
    const std::size_t streamEnd = good.size() - 1024; // the directory and the FAT follow the stream
    std::size_t refused = 0;
    // The loop starts at 512, behind the compound file header, so that the damage reaches the
    // records and not the container.
    for (std::size_t at = 512; at < streamEnd; ++at) {
        // Two changes are made per byte: one of the first three values in rotation, then the
        // flipped lowest bit. At offset 512 these are 0x7F (512 % 3 is 2) and the flip, at 513
        // they are 0x00 and the flip. A fixed value may equal the byte already there; the flip
        // always alters it.
        for (const int change : {static_cast<int>(at % 3), 3}) {
            std::string file = good;
            const char values[] = {'\x00', '\xFF', '\x7F', static_cast<char>(file[at] ^ 0x01)};
            file[at] = values[change];
            try {
                const WorkbookData workbook = ReadXls(file);
                EXPECT_FALSE(workbook.sheets.empty());
            } catch (const FileError&) {
                ++refused;
            }
        }
    }
    // Proves that the damage reaches checked data; a reader that accepted everything would
    // otherwise pass.
    EXPECT_GT(refused, 0u);
}

TEST(XlsRefusal, CellsNamingMissingStringsOrFormatsAreRefused)
{
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(std::string("only"))}});
    std::string file = WriteXls(workbook);
    // The LABELSST record: id 0x00FD, length 10, row 0, column 0, format 15, string 0.
    const std::string labelSst("\xFD\x00\x0A\x00\x00\x00\x00\x00\x0F\x00\x00\x00\x00\x00", 14);
    // The exact bytes are searched for, so a change in how the writer numbers its default cell
    // format shows up here as a pattern not found.
    const std::size_t at = file.find(labelSst);
    ASSERT_NE(at, std::string::npos);
    std::string badString = file;
    // Bytes 10 to 13 of the record are the string index. The table holds a single string, number
    // 0, so 5 is beyond it.
    xls::SetU32At(badString, at + 10, 5);
    EXPECT_NE(Refusal(badString).find("shared string 5, which does not exist"), std::string::npos)
        << Refusal(badString);
    std::string badFormat = file;
    // Bytes 8 and 9 are the cell format index, here moved far beyond the formats written.
    xls::SetU16At(badFormat, at + 8, 400);
    EXPECT_NE(Refusal(badFormat).find("cell format 400, which does not exist"), std::string::npos)
        << Refusal(badFormat);
}

} // namespace
} // namespace wbs::test
