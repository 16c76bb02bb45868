#pragma once
// The cells of one sheet, stored by column: each column is a list of chunks of 64 rows, and a
// chunk holds a bit per row that has a cell and the cells of those rows, packed in row order.
// Memory follows the cells held (16 bytes a cell and a small header per chunk), not the sheet's
// extent: a cell at A1 and one at IV65536 take two chunks.
//
// Why by column: formulas read columns (SUM(A:A), lookups down a column), and a column visit
// touches only the chunks of that column, skipping empty rows 64 at a time with the bits. Cells
// filled in row order, as files store them, append at the end of each column's last chunk. A
// row-ordered walk (file writers) sorts each band of 64 rows by row as it goes, in time linear in
// the cells of the band.
//
// The store knows nothing of texts and formulas: a cell it gives back from Put or Erase may still
// hold a use of a text or a formula, which its workbook releases.

#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/StoredCell.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace wbs {

class SheetCells {
public:
    static constexpr std::uint32_t kChunkRows = 64;

    // Raises std::out_of_range for an address outside 65536 rows and 256 columns.
    static void CheckInside(CellAddress anAddress);

    const StoredCell* Find(CellAddress aCell) const;
    StoredCell* Find(CellAddress aCell);

    // Stores aCell at the address and gives back the cell it replaces. Raises std::out_of_range
    // outside the sheet.
    std::optional<StoredCell> Put(CellAddress anAddress, const StoredCell& aCell);
    // The short way for cells filled in row order, as files store them: stores aCell when the
    // address lies below the last cell of its column's last chunk (it replaces nothing then) and
    // answers true; otherwise answers false and stores nothing.
    bool Append(CellAddress anAddress, const StoredCell& aCell)
    {
        if (anAddress.column >= mColumns.size() || anAddress.row >= kMaxRows)
            return false;
        Column& chunks = mColumns[anAddress.column];
        const std::uint32_t row = anAddress.row % kChunkRows;
        if (chunks.empty() || chunks.back().firstRow != anAddress.row - row || (chunks.back().occupied >> row) != 0)
            return false;
        chunks.back().cells.push_back(aCell);
        chunks.back().occupied |= std::uint64_t{1} << row;
        ++mCount;
        return true;
    }
    // Removes the cell at the address and gives it back.
    std::optional<StoredCell> Erase(CellAddress anAddress);

    std::size_t Count() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    // The smallest area holding every stored cell, blanks with a format included.
    std::optional<CellArea> UsedArea() const;
    // What the store has asked of the allocator (capacities), for measuring memory per cell.
    std::size_t AllocatedBytes() const;

    // Calls aVisit(CellAddress, const StoredCell&) for every stored cell of the area, column by
    // column from the left, rows downwards; empty cells cost nothing. A visitor returning bool
    // stops the walk by returning false.
    template <typename Visit>
    void VisitByColumns(const CellArea& anArea, Visit&& aVisit) const
    {
        VisitColumns(*this, anArea, aVisit);
    }
    // The same with the cells open to change: payloads and formats only, the kind stays.
    template <typename Visit>
    void VisitByColumns(const CellArea& anArea, Visit&& aVisit)
    {
        VisitColumns(*this, anArea, aVisit);
    }
    // The same row by row from the top, columns from the left within a row.
    template <typename Visit>
    void VisitByRows(const CellArea& anArea, Visit&& aVisit) const;

private:
    struct Chunk {
        std::uint32_t firstRow = 0;    // a multiple of kChunkRows
        std::uint64_t occupied = 0;    // bit r: row firstRow + r has a cell; never 0 in a stored chunk
        std::vector<StoredCell> cells; // one per bit, in row order
    };
    using Column = std::vector<Chunk>; // chunks in row order

    static std::uint64_t RowBits(std::uint32_t aFirstRow, const CellArea& anArea);
    static std::size_t FirstChunkFrom(const Column& aColumn, std::uint32_t aRow);
    template <typename Visit, typename... Arguments>
    static bool Continues(Visit& aVisit, Arguments&&... anArguments);
    template <typename Self, typename Visit>
    static void VisitColumns(Self& aSelf, const CellArea& anArea, Visit& aVisit);

    std::vector<Column> mColumns; // as many as the last column with a cell needs
    std::size_t mCount = 0;
};

// Bits of the rows of a chunk starting at aFirstRow that lie within the area's rows.
inline std::uint64_t SheetCells::RowBits(std::uint32_t aFirstRow, const CellArea& anArea)
{
    const std::uint32_t low = std::max(anArea.firstRow, aFirstRow) - aFirstRow;
    const std::uint32_t high = std::min(anArea.lastRow, aFirstRow + kChunkRows - 1) - aFirstRow;
    const std::uint64_t upTo = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
    return upTo & ~((std::uint64_t{1} << low) - 1);
}

inline std::size_t SheetCells::FirstChunkFrom(const Column& aColumn, std::uint32_t aRow)
{
    const std::uint32_t firstRow = aRow - aRow % kChunkRows;
    const auto found =
        std::lower_bound(aColumn.begin(), aColumn.end(), firstRow,
                         [](const Chunk& aChunk, std::uint32_t aStart) { return aChunk.firstRow < aStart; });
    return static_cast<std::size_t>(found - aColumn.begin());
}

template <typename Visit, typename... Arguments>
bool SheetCells::Continues(Visit& aVisit, Arguments&&... anArguments)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Arguments...>, bool>)
        return aVisit(std::forward<Arguments>(anArguments)...);
    else {
        aVisit(std::forward<Arguments>(anArguments)...);
        return true;
    }
}

template <typename Self, typename Visit>
void SheetCells::VisitColumns(Self& aSelf, const CellArea& anArea, Visit& aVisit)
{
    const std::uint32_t end =
        std::min<std::uint32_t>(anArea.lastColumn + 1, static_cast<std::uint32_t>(aSelf.mColumns.size()));
    for (std::uint32_t column = anArea.firstColumn; column < end; ++column) {
        auto& chunks = aSelf.mColumns[column];
        for (std::size_t at = FirstChunkFrom(chunks, anArea.firstRow);
             at < chunks.size() && chunks[at].firstRow <= anArea.lastRow; ++at) {
            auto& chunk = chunks[at];
            std::uint64_t bits = chunk.occupied & RowBits(chunk.firstRow, anArea);
            if (bits == 0)
                continue;
            // The rows of the area are consecutive, so their cells are too.
            std::size_t index = static_cast<std::size_t>(std::popcount(chunk.occupied & ((bits & -bits) - 1)));
            for (; bits != 0; bits &= bits - 1, ++index) {
                const CellAddress address{chunk.firstRow + static_cast<std::uint32_t>(std::countr_zero(bits)), column};
                if (!Continues(aVisit, address, chunk.cells[index]))
                    return;
            }
        }
    }
}

template <typename Visit>
void SheetCells::VisitByRows(const CellArea& anArea, Visit&& aVisit) const
{
    const std::uint32_t end =
        std::min<std::uint32_t>(anArea.lastColumn + 1, static_cast<std::uint32_t>(mColumns.size()));
    if (anArea.firstColumn >= end)
        return;
    std::vector<std::size_t> next(end - anArea.firstColumn); // per column, its first chunk not walked yet
    for (std::uint32_t column = anArea.firstColumn; column < end; ++column)
        next[column - anArea.firstColumn] = FirstChunkFrom(mColumns[column], anArea.firstRow);
    struct Placed {
        std::uint32_t column;
        std::uint32_t row;
        const StoredCell* cell;
    };
    std::vector<Placed> band;
    std::vector<Placed> sorted;
    for (;;) {
        // The next band of rows where any column of the area has a chunk.
        std::uint32_t firstRow = kMaxRows;
        for (std::uint32_t column = anArea.firstColumn; column < end; ++column) {
            const Column& chunks = mColumns[column];
            const std::size_t at = next[column - anArea.firstColumn];
            if (at < chunks.size())
                firstRow = std::min(firstRow, chunks[at].firstRow);
        }
        if (firstRow > anArea.lastRow)
            return;
        // Its cells, columns from the left, then sorted by row, keeping that order within a row.
        band.clear();
        std::array<std::uint32_t, kChunkRows + 1> starts{};
        const std::uint64_t rows = RowBits(firstRow, anArea);
        for (std::uint32_t column = anArea.firstColumn; column < end; ++column) {
            const Column& chunks = mColumns[column];
            std::size_t& at = next[column - anArea.firstColumn];
            if (at >= chunks.size() || chunks[at].firstRow != firstRow)
                continue;
            const Chunk& chunk = chunks[at++];
            std::size_t index = 0;
            for (std::uint64_t bits = chunk.occupied; bits != 0; bits &= bits - 1, ++index) {
                const auto row = static_cast<std::uint32_t>(std::countr_zero(bits));
                if ((rows >> row) & 1) {
                    band.push_back(Placed{column, row, &chunk.cells[index]});
                    ++starts[row + 1];
                }
            }
        }
        for (std::uint32_t row = 0; row < kChunkRows; ++row)
            starts[row + 1] += starts[row];
        sorted.resize(band.size());
        for (const Placed& placed : band)
            sorted[starts[placed.row]++] = placed;
        for (const Placed& placed : sorted)
            if (!Continues(aVisit, CellAddress{firstRow + placed.row, placed.column}, *placed.cell))
                return;
    }
}

} // namespace wbs
