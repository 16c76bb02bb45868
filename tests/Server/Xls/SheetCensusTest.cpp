// The census of worksheet substreams before they are read: the memory budget lets the largest
// legitimate sheets through and stops small files that expand; sheets may not share or overlap
// their records.

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/SheetCensus.h"

#include <gtest/gtest.h>

namespace wbs::xls::test {
namespace {

// Builds workbook streams in memory, record by record, and hands them to CheckSheetsFitTheBudget
// with globals that hold just the sheet entries. Record frames a body with its id and 16-bit size,
// the builders above it join such records into sheets, and WithSheets says at which offsets the
// sheets begin. Refusal turns the outcome into text, so a test compares a message, and an empty
// one means the stream was accepted.
std::string Record(std::uint16_t anId, const std::string& aBody)
{
    std::string record;
    PutU16(record, anId);
    PutU16(record, static_cast<std::uint16_t>(aBody.size()));
    return record + aBody;
}

std::string Bof()
{
    std::string body;
    for (const std::uint16_t value : {0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 6, 0})
        PutU16(body, value);
    return Record(0x0809, body);
}

// The end record has no body, so it adds just the four header bytes.
const std::string kEof = Record(0x000A, "");

// A row of 256 cells in one record: formatted blanks (2 bytes a cell) or numbers (6).
std::string FullRow(std::uint16_t aRow, bool aNumbers)
{
    std::string body;
    PutU16(body, aRow);
    PutU16(body, 0);
    // With the four bytes before the cells and the two after, a body is 4 + 256 * 6 + 2 = 1542
    // bytes of numbers or 518 of blanks.
    for (int column = 0; column < 256; ++column) {
        PutU16(body, 15);
        if (aNumbers)
            PutU32(body, 0x00000002); // RK integer 0
    }
    PutU16(body, 255);
    return Record(aNumbers ? 0x00BD : 0x00BE, body);
}

std::string FullSheet(bool aNumbers)
{
    std::string sheet = Bof();
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 after 65535 and the loop
    // would not end.
    for (std::uint32_t row = 0; row < 65536; ++row)
        sheet += FullRow(static_cast<std::uint16_t>(row), aNumbers);
    return sheet + kEof;
}

// The row also serves as the value. The record is 18 bytes whatever the row, which the offset
// arithmetic in the overlap test relies on.
std::string Number(std::uint16_t aRow)
{
    std::string body;
    PutU16(body, aRow);
    PutU16(body, 0);
    PutU16(body, 15);
    PutF64(body, aRow);
    return Record(0x0203, body);
}

// aStream with worksheet entries at the given offsets.
Globals WithSheets(std::initializer_list<std::uint32_t> anOffsets)
{
    Globals globals;
    // Names follow the order of the list, not of the offsets: the first entry is "Sheet1" even
    // when it lies later in the stream.
    for (const std::uint32_t offset : anOffsets)
        globals.sheets.push_back(SheetEntry{"Sheet" + std::to_string(globals.sheets.size() + 1), offset, true});
    return globals;
}

std::string Refusal(const std::string& aStream, const Globals& aGlobals)
{
    try {
        // The stream's own length stands for the file size that the budget grows with. Exceptions
        // other than FileError pass through and fail the test.
        CheckSheetsFitTheBudget(aStream, aGlobals, aStream.size());
        return "";
    } catch (const FileError& e) {
        return e.what();
    }
}

TEST(SheetCensus, AFullSheetOfNumbersOrOfFormattedBlanksFitsTheBudgetOfItsFile)
{
    for (const bool numbers : {false, true}) {
        SCOPED_TRACE(numbers ? "numbers" : "blanks");
        const std::string stream = FullSheet(numbers);
        EXPECT_EQ(Refusal(stream, WithSheets({0})), "");
    }
    // An empty file gets 64 MiB and a file of 1 MiB gets 128 MiB, so small files have a floor and
    // larger ones gain from their size.
    EXPECT_EQ(MemoryBudget(0), std::uint64_t{64} << 20);
    EXPECT_EQ(MemoryBudget(std::uint64_t{1} << 20), std::uint64_t{128} << 20);
}

TEST(SheetCensus, SheetsThatShareOrOverlapTheirRecordsAreRefused)
{
    std::string sheet = Bof();
    for (std::uint16_t row = 0; row < 100; ++row)
        sheet += Number(row);
    sheet += kEof;
    const std::string stream = sheet + Bof() + kEof;
    const auto second = static_cast<std::uint32_t>(sheet.size());
    // The offset is 20 + 10 * 18 = 200, the start of the eleventh number record, well inside the
    // first sheet's 1824 bytes.
    const auto inside = static_cast<std::uint32_t>(Bof().size() + 10 * Number(0).size());
    const struct {
        const char* name;
        Globals globals;
        const char* refusal;
    } cases[] = {
        {"two sheets one after the other", WithSheets({0, second}), ""},
        {"two entries at one offset", WithSheets({0, 0}),
         "the file is damaged: the sheets \"Sheet1\" and \"Sheet2\" begin at the same place in the workbook stream"},
        {"an entry inside another sheet", WithSheets({0, inside}),
         "the file is damaged: the sheet \"Sheet1\" runs into the sheet \"Sheet2\""},
        {"listed out of order, still inside", WithSheets({inside, 0}),
         "the file is damaged: the sheet \"Sheet2\" runs into the sheet \"Sheet1\""},
        {"an entry past the stream is the reader's to refuse", WithSheets({0, 1u << 30}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(stream, c.globals), c.refusal);
    }
}

TEST(SheetCensus, ALongSharedFormulaUsedByManyCellsIsPastTheBudget)
{
    std::string tokens;
    // The length is passed explicitly because the token holds zero bytes, at which a plain literal
    // would end. 800 tokens of 10 bytes make 8000.
    for (int i = 0; i < 800; ++i)
        tokens += std::string("\x25\0\0\xFF\xFF\0\xC0\xFF\xC0\x03", 10);
    std::string shared;
    PutU16(shared, 0);
    PutU16(shared, 65535);
    PutU8(shared, 0);
    PutU8(shared, 0);
    PutU16(shared, 0);
    PutU16(shared, static_cast<std::uint16_t>(tokens.size()));
    std::string sheet = Bof() + Record(0x04BC, shared + tokens);
    // Each cell costs 31 bytes in the file, about 628,000 in all. The 8000 shared bytes repeated
    // for 20,000 cells would be 160,000,000, more than even a 1 MiB file is allowed.
    for (std::uint32_t row = 0; row < 20000; ++row) {
        std::string body;
        PutU16(body, static_cast<std::uint16_t>(row));
        PutU16(body, 0);
        PutU16(body, 15);
        body.append(8 + 2 + 4, '\0');
        PutU16(body, 5);
        body += std::string("\x01\0\0\0\0", 5);
        sheet += Record(0x0006, body);
    }
    sheet += kEof;
    // rfind with position 0 tests for a prefix, so the amount named in the message may change
    // freely.
    EXPECT_EQ(Refusal(sheet, WithSheets({0})).rfind("the workbook would need more than ", 0), 0u);
}

} // namespace
} // namespace wbs::xls::test
