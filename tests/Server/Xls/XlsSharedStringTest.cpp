// Shared strings stay shared on read: a file whose cells all show one long shared string is read
// into one copy of it in the workbook's text pool, however many cells and sheets point at it, and
// a later edit with the same text reuses that copy.

#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace wbs::test {
namespace {

TEST(XlsSharedStrings, ManyCellsShowingOneLongSharedStringHoldOneCopyOfIt)
{
    // 32,767 characters of 16 bits: 64 KiB in the file, stored once in its string table.
    std::string longText;
    for (int i = 0; i < 32767; ++i)
        longText += "\xC3\xA9";
    WorkbookData written;
    const TextId shared = written.texts.Intern(longText);
    for (const char* name : {"First", "Second"}) {
        const std::uint32_t sheet = written.AddSheet(name);
        for (std::uint32_t row = 0; row < 5000; ++row)
            for (std::uint32_t column = 0; column < 4; ++column)
                written.Put(sheet, {row, column}, StoredCell::Text(shared, 0));
    }
    written.texts.DropUse(shared);
    written.SetValue(0, {0, 5}, std::string("short"));
    const std::string file = WriteXls(written);
    ASSERT_LT(file.size(), 2u * 1024 * 1024) << "the file itself holds the text once";

    WorkbookData read = ReadXls(file);
    EXPECT_EQ(read.texts.Count(), 2u);
    EXPECT_EQ(read.texts.Bytes(), longText.size() + 5);
    const StoredCell* cell = read.sheets[1].cells.Find({4999, 3});
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->kind, CellKind::Text);
    EXPECT_EQ(read.texts.Uses(cell->TextIndex()), 40000u);
    EXPECT_EQ(read.ValueAt(1, {4999, 3}), CellValueView(std::string_view(longText)));
    EXPECT_EQ(read.CellAt(0, {0, 5}).value, CellValue(std::string("short")));

    read.SetValue(1, {9000, 0}, longText);
    EXPECT_EQ(read.texts.Count(), 2u) << "an edit with the same text shares the copy read";
    EXPECT_EQ(read.texts.Uses(cell->TextIndex()), 40001u);
}

TEST(XlsSharedStrings, ACellRepeatedInTheFileKeepsItsLastRecordAndFreesNoTextALaterCellShows)
{
    // A1 "k", A2 5, A3 "k" written; then the number's record moved onto A1, as a file that
    // writes a cell twice has it: A1's first text has no cell left when A3 names it.
    std::string file = WriteXls(test::OneSheet({{{0, 0}, test::Constant(std::string("k"))},
                                                {{1, 0}, test::Constant(5.0)},
                                                {{2, 0}, test::Constant(std::string("k"))}}));
    const std::string numberAtA2("\x7E\x02\x0A\x00\x01\x00\x00\x00", 8); // RK, 10 bytes, row 1, column 0
    const std::size_t at = file.find(numberAtA2);
    ASSERT_NE(at, std::string::npos);
    file[at + 4] = '\0';
    const WorkbookData read = ReadXls(file);
    EXPECT_EQ(read.CellAt(0, {0, 0}), test::Constant(5.0));
    EXPECT_EQ(read.CellAt(0, {2, 0}), test::Constant(std::string("k")));
    EXPECT_EQ(read.sheets[0].cells.Count(), 2u);
    EXPECT_EQ(read.texts.Count(), 1u);
}

} // namespace
} // namespace wbs::test
