/*
 * Finds, stores and removes single cells in the column chunks and measures what is stored. A
 * column and the chunk's first row lead to a chunk; within it, the count of occupied bits below a
 * row's bit is the index of its cell, so bits and cells must change together. A chunk that loses
 * its last cell goes at once, and so do empty columns at the end, which UsedArea relies on.
 */
#include "Server/Workbook/SheetCells.h"

#include <stdexcept>
#include <string>

namespace wbs {
namespace {

std::uint64_t RowBit(std::uint32_t aRow) { return std::uint64_t{1} << (aRow % SheetCells::kChunkRows); }

} // namespace

// The pointer leads into a chunk's vector, so a later Put or Erase may leave it dangling.
const StoredCell* SheetCells::Find(CellAddress aCell) const
{
    // Put lets no cell in past the last row, and mColumns ends at the last column in use, so
    // anything beyond is simply empty.
    if (aCell.column >= mColumns.size() || aCell.row >= kMaxRows)
        return nullptr;
    const Column& chunks = mColumns[aCell.column];
    const std::size_t at = FirstChunkFrom(chunks, aCell.row);
    if (at == chunks.size() || chunks[at].firstRow != aCell.row - aCell.row % kChunkRows)
        return nullptr;
    const Chunk& chunk = chunks[at];
    // With rows 0, 1 and 3 occupied (bits 1011), row 3 has bit 1000; the bits below it, 011, count
    // two, so its cell is cells[2].
    const std::uint64_t bit = RowBit(aCell.row);
    if ((chunk.occupied & bit) == 0)
        return nullptr;
    return &chunk.cells[static_cast<std::size_t>(std::popcount(chunk.occupied & (bit - 1)))];
}

StoredCell* SheetCells::Find(CellAddress aCell)
{
    return const_cast<StoredCell*>(static_cast<const SheetCells&>(*this).Find(aCell));
}

void SheetCells::CheckInside(CellAddress anAddress)
{
    // Addresses count from 0, the message from 1.
    if (anAddress.row >= kMaxRows || anAddress.column >= kMaxColumns)
        throw std::out_of_range("the cell at row " + std::to_string(anAddress.row + 1) + ", column " +
                                std::to_string(anAddress.column + 1) + " lies outside 65536 rows and 256 columns");
}

std::optional<StoredCell> SheetCells::Put(CellAddress anAddress, const StoredCell& aCell)
{
    // Append also answers false for an address outside the sheet, so the check can wait until the
    // short way has failed.
    if (Append(anAddress, aCell))
        return std::nullopt;
    CheckInside(anAddress);
    if (anAddress.column >= mColumns.size())
        mColumns.resize(anAddress.column + 1);
    Column& chunks = mColumns[anAddress.column];
    // Row 130 belongs to the chunk starting at 128. If the last chunk starts there, at is its
    // index; if the last one starts at 64, at is one past the end and a chunk is added.
    const std::uint32_t firstRow = anAddress.row - anAddress.row % kChunkRows;
    // Cells filled in row order land in the last chunk: no search.
    std::size_t at = !chunks.empty() && chunks.back().firstRow <= firstRow
                         ? chunks.size() - (chunks.back().firstRow == firstRow)
                         : FirstChunkFrom(chunks, anAddress.row);
    if (at == chunks.size() || chunks[at].firstRow != firstRow) {
        // A new chunk is given the room its predecessor needed: a column filled densely grows
        // without reallocating, a sparse one stays small.
        const std::size_t room = at == 0 ? 1 : chunks[at - 1].cells.size();
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), Chunk{firstRow, 0, {}});
        chunks[at].cells.reserve(room);
    }
    Chunk& chunk = chunks[at];
    const std::uint64_t bit = RowBit(anAddress.row);
    const auto index = static_cast<std::ptrdiff_t>(std::popcount(chunk.occupied & (bit - 1)));
    if (chunk.occupied & bit) {
        const StoredCell replaced = chunk.cells[static_cast<std::size_t>(index)];
        chunk.cells[static_cast<std::size_t>(index)] = aCell;
        return replaced;
    }
    // Later cells of the chunk move up by one, which keeps the cells in row order. A replacement
    // never gets here, so mCount grows only for a new cell.
    chunk.cells.insert(chunk.cells.begin() + index, aCell);
    chunk.occupied |= bit;
    ++mCount;
    return std::nullopt;
}

std::optional<StoredCell> SheetCells::Erase(CellAddress anAddress)
{
    if (anAddress.column >= mColumns.size() || anAddress.row >= kMaxRows)
        return std::nullopt;
    Column& chunks = mColumns[anAddress.column];
    const std::size_t at = FirstChunkFrom(chunks, anAddress.row);
    if (at == chunks.size() || chunks[at].firstRow != anAddress.row - anAddress.row % kChunkRows)
        return std::nullopt;
    Chunk& chunk = chunks[at];
    const std::uint64_t bit = RowBit(anAddress.row);
    if ((chunk.occupied & bit) == 0)
        return std::nullopt;
    const auto index = static_cast<std::ptrdiff_t>(std::popcount(chunk.occupied & (bit - 1)));
    // Copied out before the erase below closes the gap over it.
    const StoredCell erased = chunk.cells[static_cast<std::size_t>(index)];
    chunk.cells.erase(chunk.cells.begin() + index);
    chunk.occupied &= ~bit;
    --mCount;
    // A chunk with no bits would mislead UsedArea, where counting the zeros of an empty mask gives
    // 64.
    if (chunk.occupied == 0)
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(at));
    while (!mColumns.empty() && mColumns.back().empty())
        mColumns.pop_back();
    if (mCount == 0)
        std::vector<Column>().swap(mColumns); // an emptied sheet holds no memory
    return erased;
}

std::optional<CellArea> SheetCells::UsedArea() const
{
    std::optional<CellArea> used;
    for (std::uint32_t column = 0; column < mColumns.size(); ++column) {
        const Column& chunks = mColumns[column];
        if (chunks.empty())
            continue;
        // Chunks are in row order, so the first and last ones settle the column's extent. If the
        // last starts at 64 and its highest bit is 5, 58 zeros lead, and 64 + 63 - 58 gives row
        // 69.
        const std::uint32_t top =
            chunks.front().firstRow + static_cast<std::uint32_t>(std::countr_zero(chunks.front().occupied));
        const std::uint32_t bottom = chunks.back().firstRow + kChunkRows - 1 -
                                     static_cast<std::uint32_t>(std::countl_zero(chunks.back().occupied));
        if (!used)
            used = CellArea{top, column, bottom, column};
        used->firstRow = std::min(used->firstRow, top);
        used->lastRow = std::max(used->lastRow, bottom);
        used->lastColumn = column;
    }
    return used;
}

std::size_t SheetCells::AllocatedBytes() const
{
    std::size_t bytes = mColumns.capacity() * sizeof(Column);
    for (const Column& chunks : mColumns) {
        bytes += chunks.capacity() * sizeof(Chunk);
        for (const Chunk& chunk : chunks)
            bytes += chunk.cells.capacity() * sizeof(StoredCell);
    }
    return bytes;
}

} // namespace wbs
