// Writing a worksheet: default sizes, column widths, then rows in blocks of 32 (their ROW
// records, then their cells), the window settings, EOF. Each cell is checked, its text added to
// the shared strings and its formula encoded as it is written.

#include "Server/Xls/SheetWriter.h"

#include "Server/Xls/Dimensions.h"

#include <bit>
#include <cmath>
#include <optional>

namespace wbs::xls {
namespace {

std::optional<std::uint32_t> RkOf(double aValue) {
    if (aValue == 0 && std::signbit(aValue)) return std::nullopt;
    constexpr double kLimit = 536870912.0; // 2^29: the 30-bit integer form
    if (std::floor(aValue) == aValue && aValue >= -kLimit && aValue < kLimit)
        return (static_cast<std::uint32_t>(static_cast<std::int32_t>(aValue)) << 2) | 2u;
    const auto bits = std::bit_cast<std::uint64_t>(aValue);
    if ((bits & 0x3FFFFFFFFull) == 0) return static_cast<std::uint32_t>(bits >> 32); // low 34 bits zero: exact
    const double scaled = aValue * 100.0;
    if (std::floor(scaled) == scaled && scaled >= -kLimit && scaled < kLimit &&
        static_cast<double>(static_cast<std::int32_t>(scaled)) / 100.0 == aValue)
        return (static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) << 2) | 3u;
    return std::nullopt;
}

// One sheet's substream, written in one pass over its cells: each cell is checked, its text added
// to the shared strings and its formula encoded as it is written.
class SheetWriter {
public:
    SheetWriter(RecordWriter& aWriter, const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                const EncodeContext& aContext, bool aSelected)
        : FWriter(aWriter), FWorkbook(aWorkbook), FSheet(aSheet), FStrings(aStrings), FContext(aContext), FSelected(aSelected) {}

    void Write() {
        CheckRowHeights();
        FWriter.Record(rec::kBof, BofBody(rec::kBofWorksheet));
        std::string defaultHeight;
        PutU16(defaultHeight, 0);
        PutU16(defaultHeight, RowHeightToFile(kDefaultRowHeight));
        FWriter.Record(rec::kDefaultRowHeight, defaultHeight);
        FWriter.Record(rec::kDefColWidth, U16Body(8));
        WriteColumns();
        const std::size_t dimensions = FWriter.Position();
        FWriter.Record(rec::kDimensions, std::string(14, '\0')); // filled in once the cells are written
        WriteRowsAndCells();
        FillDimensions(dimensions + 4);
        WriteWindow2();
        FWriter.Record(rec::kEof, {});
    }

private:
    RecordWriter& FWriter;
    const WorkbookData& FWorkbook;
    const SheetData& FSheet;
    SharedStrings& FStrings;
    const EncodeContext& FContext;
    bool FSelected;
    std::uint32_t FFirstColumn = kMaxColumns;
    std::uint32_t FEndColumn = 0;

    std::string CellName(CellAddress aAddress) const { return xls::CellName(FSheet, aAddress); }

    void WriteColumns() {
        for (const auto& [column, width] : FSheet.columnWidths) {
            if (column >= kMaxColumns) Refuse("the column " + std::to_string(column + 1) + " of sheet " + FSheet.name + " lies beyond 256 columns");
            if (!(width >= 0 && width <= 255)) Refuse("the width of column " + ColumnLetters(column) + " of sheet " + FSheet.name + " must lie between 0 and 255");
            std::string body;
            PutU16(body, static_cast<std::uint16_t>(column));
            PutU16(body, static_cast<std::uint16_t>(column));
            PutU16(body, ColumnWidthToFile(width));
            PutU16(body, kStyleXfCount);
            PutU16(body, ColumnWidthToFile(width) == ColumnWidthToFile(0) ? 0x0001 : 0x0000); // zero width: hidden
            PutU16(body, 0);
            FWriter.Record(rec::kColInfo, body);
        }
    }

    void FillDimensions(std::size_t aBody) {
        std::string& out = FWriter.Bytes();
        if (FSheet.cells.empty()) return; // all zero: no cells
        SetU32At(out, aBody, FSheet.cells.begin()->first.row);
        SetU32At(out, aBody + 4, FSheet.cells.rbegin()->first.row + 1);
        SetU16At(out, aBody + 8, static_cast<std::uint16_t>(FFirstColumn));
        SetU16At(out, aBody + 10, static_cast<std::uint16_t>(FEndColumn));
    }

    void WriteRow(std::uint32_t aRow, std::uint16_t aFirstColumn, std::uint16_t aEndColumn) {
        const auto height = FSheet.rowHeights.find(aRow);
        std::string& out = FWriter.Bytes();
        PutU16(out, rec::kRow);
        PutU16(out, 16);
        PutU16(out, static_cast<std::uint16_t>(aRow));
        PutU16(out, aFirstColumn);
        PutU16(out, aEndColumn);
        std::uint32_t flags = 0x0100 | (std::uint32_t{kStyleXfCount} << 16);
        std::uint16_t twips = RowHeightToFile(kDefaultRowHeight);
        if (height != FSheet.rowHeights.end()) {
            twips = RowHeightToFile(height->second);
            flags |= 0x0040;                // the height is set, not taken from the font
            if (twips == 0) flags |= 0x0020; // zero height: hidden
        }
        PutU16(out, twips);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU32(out, flags);
    }

    void CheckRowHeights() const {
        for (const auto& [row, height] : FSheet.rowHeights) {
            if (row >= kMaxRows) Refuse("the row " + std::to_string(row + 1) + " of sheet " + FSheet.name + " lies beyond 65536 rows");
            if (!(height >= 0 && height <= 409.5)) Refuse("the height of row " + std::to_string(row + 1) + " of sheet " + FSheet.name + " must lie between 0 and 409.5 points");
        }
    }

    void CheckCell(CellAddress aAddress, const Cell& aCell) {
        if (aAddress.row >= kMaxRows || aAddress.column >= kMaxColumns)
            Refuse("the cell at row " + std::to_string(aAddress.row + 1) + ", column " + std::to_string(aAddress.column + 1) +
                   " of sheet " + FSheet.name + " lies outside 65536 rows and 256 columns");
        if (aCell.format >= FWorkbook.formats.size()) Refuse("the cell " + CellName(aAddress) + " names a cell format that does not exist");
        FFirstColumn = std::min(FFirstColumn, aAddress.column);
        FEndColumn = std::max(FEndColumn, aAddress.column + 1);
    }

    // Rows go in blocks of 32: the block's ROW records, then its cells.
    void WriteRowsAndCells() {
        auto cell = FSheet.cells.begin();
        auto height = FSheet.rowHeights.begin();
        while (cell != FSheet.cells.end() || height != FSheet.rowHeights.end()) {
            const std::uint32_t nextRow = std::min(cell != FSheet.cells.end() ? cell->first.row : kMaxRows,
                                                   height != FSheet.rowHeights.end() ? height->first : kMaxRows);
            const std::uint32_t blockEnd = (std::min(nextRow, kMaxRows - 1) / 32 + 1) * 32;
            auto cellScan = cell;
            while (cellScan != FSheet.cells.end() || height != FSheet.rowHeights.end()) {
                std::uint32_t row = kMaxRows;
                if (cellScan != FSheet.cells.end()) row = cellScan->first.row;
                if (height != FSheet.rowHeights.end()) row = std::min(row, height->first);
                if (row >= blockEnd) break;
                std::uint16_t first = 0, end = 0;
                if (cellScan != FSheet.cells.end() && cellScan->first.row == row) {
                    first = static_cast<std::uint16_t>(cellScan->first.column);
                    while (cellScan != FSheet.cells.end() && cellScan->first.row == row) {
                        CheckCell(cellScan->first, cellScan->second);
                        end = static_cast<std::uint16_t>(cellScan->first.column + 1);
                        ++cellScan;
                    }
                }
                if (height != FSheet.rowHeights.end() && height->first == row) ++height;
                WriteRow(row, first, end);
            }
            for (; cell != cellScan; ++cell) WriteCell(cell->first, cell->second);
            if (cell != FSheet.cells.end() && cell->first.row >= kMaxRows) CheckCell(cell->first, cell->second);
        }
    }

    void CellHeader(std::uint16_t aId, std::uint16_t aLength, CellAddress aAddress, const Cell& aCell) {
        std::string& out = FWriter.Bytes();
        PutU16(out, aId);
        PutU16(out, aLength);
        PutU16(out, static_cast<std::uint16_t>(aAddress.row));
        PutU16(out, static_cast<std::uint16_t>(aAddress.column));
        PutU16(out, static_cast<std::uint16_t>(kStyleXfCount + aCell.format));
    }

    void WriteCell(CellAddress aAddress, const Cell& aCell) {
        if (!aCell.formula.empty()) return WriteFormula(aAddress, aCell);
        std::string& out = FWriter.Bytes();
        if (const auto* number = std::get_if<double>(&aCell.value)) {
            if (!std::isfinite(*number)) Refuse("the number in " + CellName(aAddress) + " is not finite");
            if (const auto rk = RkOf(*number)) {
                CellHeader(rec::kRk, 10, aAddress, aCell);
                PutU32(out, *rk);
            } else {
                CellHeader(rec::kNumber, 14, aAddress, aCell);
                PutF64(out, *number);
            }
        } else if (const auto* text = std::get_if<std::string>(&aCell.value)) {
            const std::uint32_t index = FStrings.Add(*text, [&] { return CellName(aAddress); });
            CellHeader(rec::kLabelSst, 10, aAddress, aCell);
            PutU32(out, index);
        } else if (const auto* flag = std::get_if<bool>(&aCell.value)) {
            CellHeader(rec::kBoolErr, 8, aAddress, aCell);
            PutU8(out, *flag ? 1 : 0);
            PutU8(out, 0);
        } else if (const auto* error = std::get_if<CellError>(&aCell.value)) {
            CellHeader(rec::kBoolErr, 8, aAddress, aCell);
            PutU8(out, static_cast<std::uint8_t>(*error));
            PutU8(out, 1);
        } else {
            CellHeader(rec::kBlank, 6, aAddress, aCell);
        }
    }

    void WriteFormula(CellAddress aAddress, const Cell& aCell) {
        std::string tokens;
        try {
            tokens = EncodeFormula(aCell.formula, FContext);
        } catch (const FormulaError& e) {
            Refuse("the formula " + aCell.formula + " of cell " + CellName(aAddress) + " cannot be stored: " + e.what());
        }
        std::optional<std::u16string> text;
        std::string body;
        PutU16(body, static_cast<std::uint16_t>(aAddress.row));
        PutU16(body, static_cast<std::uint16_t>(aAddress.column));
        PutU16(body, static_cast<std::uint16_t>(kStyleXfCount + aCell.format));
        if (const auto* number = std::get_if<double>(&aCell.value)) {
            if (!std::isfinite(*number)) Refuse("the number in " + CellName(aAddress) + " is not finite");
            PutF64(body, *number);
        } else {
            // Non-numeric results: a type byte, a value byte, and 0xFFFF in the top bytes.
            std::uint8_t type = 3, value = 0;
            if (const auto* result = std::get_if<std::string>(&aCell.value)) {
                text = Utf16OrRefuse(*result, "the result of " + CellName(aAddress));
                if (text->size() > kMaxStringLength) Refuse("the result of " + CellName(aAddress) + " is longer than 32767 characters");
                type = text->empty() ? 3 : 0;
            } else if (const auto* flag = std::get_if<bool>(&aCell.value)) {
                type = 1, value = *flag ? 1 : 0;
            } else if (const auto* error = std::get_if<CellError>(&aCell.value)) {
                type = 2, value = static_cast<std::uint8_t>(*error);
            }
            for (const std::uint8_t byte : {type, std::uint8_t{0}, value, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) PutU8(body, byte);
            PutU16(body, 0xFFFF);
        }
        PutU16(body, 0x0002); // recalculate on load: the cached result is only a hint to readers
        PutU32(body, 0);
        PutU16(body, static_cast<std::uint16_t>(tokens.size()));
        body.append(tokens);
        FWriter.Record(rec::kFormula, body);
        if (text && !text->empty()) {
            ContinuedRecord record;
            record.AppendString(MakeFileString(std::move(*text)), 2);
            record.WriteTo(FWriter, rec::kString);
        }
    }

    void WriteWindow2() {
        std::string body;
        PutU16(body, FSelected ? 0x06B6 : 0x00B6); // gridlines, headers, zeros, outline; the first sheet active
        PutU16(body, 0);
        PutU16(body, 0);
        PutU32(body, 0x40);
        PutU16(body, 0);
        PutU16(body, 0);
        PutU32(body, 0);
        FWriter.Record(rec::kWindow2, body);
    }
};

} // namespace

void WriteSheet(RecordWriter& aWriter, const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                const EncodeContext& aContext, bool aSelected) {
    SheetWriter(aWriter, aWorkbook, aSheet, aStrings, aContext, aSelected).Write();
}

} // namespace wbs::xls
