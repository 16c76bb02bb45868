// Writing a worksheet: default sizes, column widths, then rows in blocks of 32 (their ROW
// records, then their cells), the comments, the window settings, EOF. Each cell is checked, its text added to
// the shared strings and its formula encoded as it is written. The cells come from the store's
// row-ordered walk, one block of rows at a time.

#include "Server/Xls/SheetWriter.h"

#include "Server/Formula/Parser.h"
#include "Server/Formula/SyntaxTree.h"

#include "Server/Xls/Dimensions.h"

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace wbs::xls {
namespace {

// Turns one sheet of the model into a run of binary records appended to a shared byte buffer.
// Control enters through WriteSheet, which builds a short-lived SheetWriter over the caller's
// objects and runs its Write once, with the calls inside in the order the records must have. Rows
// and cells are merged from two sorted sources, the store's walk and a map of rows with a height
// or a hidden mark, joined by one iterator that only moves forward. Content that fails a check
// ends the write with an error through Refuse, leaving the bytes already appended in the buffer.
constexpr std::uint32_t kRowBlock = 32; // rows per block of ROW records, as readers expect

// Packs a number into the four-byte RK form if reading it back gives exactly the same value, and
// returns nothing otherwise. The low two bits say how to decode: 2 marks an integer, 1 a value to
// divide by 100. The caller must have ruled out infinity, whose low 34 bits are zero and which
// would pass as an exact double.
std::optional<std::uint32_t> RkOf(double aValue)
{
    // Negative zero equals its own floor, so the integer test below would accept it and store a
    // plain 0, losing the sign.
    if (aValue == 0 && std::signbit(aValue))
        return std::nullopt;
    constexpr double kLimit = 536870912.0; // 2^29: the 30-bit integer form
    // The range check comes before the cast, which is undefined for values an int32 can't hold,
    // and it leaves room for the shift by two. 5 becomes 5 * 4 + 2 = 22.
    if (std::floor(aValue) == aValue && aValue >= -kLimit && aValue < kLimit)
        return (static_cast<std::uint32_t>(static_cast<std::int32_t>(aValue)) << 2) | 2u;
    const auto bits = std::bit_cast<std::uint64_t>(aValue);
    // The upper 32 bits are kept, and their lowest two are zero here, which reads as neither
    // integer nor divided by 100. 1.5 has the bits 0x3FF8000000000000 and is stored as 0x3FF80000.
    if ((bits & 0x3FFFFFFFFull) == 0)
        return static_cast<std::uint32_t>(bits >> 32); // low 34 bits zero: exact
    // Multiplying by 100 can round, so the division a reader will do is repeated and compared with
    // the original. 12.34 gives 1234 and is stored as 1234 * 4 + 3 = 4939; 1.1 gives slightly more
    // than 110, fails the floor test and takes the eight-byte record.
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
                const WriteContext& aContext, bool aSelected, const std::optional<SheetDrawing>& aDrawing)
        : mWriter(aWriter), mWorkbook(aWorkbook), mSheet(aSheet), mStrings(aStrings), mContext(aContext),
          mSelected(aSelected), mDrawing(aDrawing)
    {}

    void Write()
    {
        // Runs before the first record, and ensures that no row with a set height lies past the
        // limit at which WriteRowsAndCells stops.
        CheckRowHeights();
        mWriter.Record(rec::kBof, BofBody(rec::kBofWorksheet));
        std::string defaultHeight;
        PutU16(defaultHeight, 0);
        PutU16(defaultHeight, RowHeightToFile(kDefaultRowHeight));
        mWriter.Record(rec::kDefaultRowHeight, defaultHeight);
        mWriter.Record(rec::kDefColWidth, U16Body(8));
        WriteColumns();
        // Remembers where the record starts; the 4 added later skips its id and length, two bytes
        // each, to reach the body.
        const std::size_t dimensions = mWriter.Position();
        mWriter.Record(rec::kDimensions, std::string(14, '\0')); // filled in once the cells are written
        WriteRowsAndCells();
        FillDimensions(dimensions + 4);
        if (mDrawing)
            WriteComments(mWriter, mSheet, *mDrawing);
        WriteWindow2();
        WriteMergedCells();
        mWriter.Record(rec::kEof, {});
    }

private:
    RecordWriter& mWriter;
    const WorkbookData& mWorkbook;
    const SheetData& mSheet;
    SharedStrings& mStrings;
    const WriteContext& mContext;
    bool mSelected;
    const std::optional<SheetDrawing>& mDrawing;
    // The rows that need a ROW record of their own: a height set, or hidden. Hidden ones keep
    // their height.
    std::map<std::uint32_t, double> mRowHeights;
    // Points into mRowHeights and is shared by WriteHeightsBefore and WriteBlock. Whichever writes
    // a row's record moves it on, so a row is not written twice.
    std::map<std::uint32_t, double>::const_iterator mHeight; // the next row height not written yet

    // A cell held back until its block's ROW records are out. The pointer refers to the store's
    // own cell, which must stay in place until the block is written.
    struct PlacedCell {
        CellAddress address;
        const StoredCell* cell;
    };

    std::string CellName(CellAddress aAddress) const { return xls::CellName(mSheet, aAddress); }

    void WriteColumns()
    {
        // Works on a copy so that hidden columns without a width can be added. emplace leaves an
        // existing entry alone, so a hidden column with a set width keeps it.
        std::map<std::uint32_t, double> columns = mSheet.columnWidths;
        for (const std::uint32_t hidden : mSheet.hiddenColumns)
            columns.emplace(hidden, kDefaultColumnWidth);
        for (const auto& [column, width] : columns) {
            if (column >= kMaxColumns)
                Refuse("the column " + std::to_string(column + 1) + " of sheet " + mSheet.name +
                       " lies beyond 256 columns");
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (!(width >= 0 && width <= kMaxColumnWidth))
                Refuse("the width of column " + formula::ColumnLetters(column) + " of sheet " + mSheet.name +
                       " must lie between 0 and 255");
            std::string body;
            // First and last column of the range are the same: each column gets its own record,
            // even beside one of equal width.
            PutU16(body, static_cast<std::uint16_t>(column));
            PutU16(body, static_cast<std::uint16_t>(column));
            PutU16(body, ColumnWidthToFile(width));
            // Cell formats are numbered after the style formats, so this index means cell format
            // 0.
            PutU16(body, kStyleXfCount);
            // Widths are compared in file units, so one so small that it converts to the same
            // value as zero also counts as hidden.
            const bool hidden =
                mSheet.hiddenColumns.contains(column) || ColumnWidthToFile(width) == ColumnWidthToFile(0);
            PutU16(body, hidden ? 0x0001 : 0x0000);
            PutU16(body, 0);
            mWriter.Record(rec::kColInfo, body);
        }
    }

    // Overwrites the zero-filled DIMENSIONS body in place. Rows and columns count from 0 and the
    // ends are exclusive: cells in B2:D10 give rows 1 and 10, columns 1 and 4. The last two bytes
    // stay zero.
    void FillDimensions(std::size_t aBody)
    {
        std::string& out = mWriter.Bytes();
        const std::optional<CellArea> used = mSheet.cells.UsedArea();
        if (!used)
            return; // all zero: no cells
        SetU32At(out, aBody, used->firstRow);
        SetU32At(out, aBody + 4, used->lastRow + 1);
        SetU16At(out, aBody + 8, static_cast<std::uint16_t>(used->firstColumn));
        SetU16At(out, aBody + 10, static_cast<std::uint16_t>(used->lastColumn + 1));
    }

    // Appends a ROW record straight to the buffer, so the stated length of 16 must match the
    // fields put after it. aEndColumn is one past the last cell; a row without cells passes 0 for
    // both columns.
    void WriteRow(std::uint32_t aRow, std::uint16_t aFirstColumn, std::uint16_t aEndColumn)
    {
        // Looks in the sheet's own heights, not in mRowHeights, where hidden rows were given a
        // default height; found there, they would be flagged as having a height set.
        const auto height = mSheet.rowHeights.find(aRow);
        const bool hidden = mSheet.hiddenRows.contains(aRow);
        std::string& out = mWriter.Bytes();
        PutU16(out, rec::kRow);
        PutU16(out, 16);
        PutU16(out, static_cast<std::uint16_t>(aRow));
        PutU16(out, aFirstColumn);
        PutU16(out, aEndColumn);
        // The upper 16 bits hold the row's format index, the lower 16 the option flags added
        // below.
        std::uint32_t flags = 0x0100 | (std::uint32_t{kStyleXfCount} << 16);
        std::uint16_t twips = RowHeightToFile(kDefaultRowHeight);
        if (height != mSheet.rowHeights.end()) {
            twips = RowHeightToFile(height->second);
            flags |= 0x0040; // the height is set, not taken from the font
            if (twips == 0)
                flags |= 0x0020; // zero height: hidden
        }
        if (hidden)
            flags |= 0x0020;
        PutU16(out, twips);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU32(out, flags);
    }

    void CheckRowHeights() const
    {
        for (const auto& [row, height] : mSheet.rowHeights) {
            if (row >= kMaxRows)
                Refuse("the row " + std::to_string(row + 1) + " of sheet " + mSheet.name + " lies beyond 65536 rows");
            if (!(height >= 0 && height <= kMaxRowHeight))
                Refuse("the height of row " + std::to_string(row + 1) + " of sheet " + mSheet.name +
                       " must lie between 0 and 409.5 points");
        }
    }

    // The format index is later added to kStyleXfCount and written as is, so one out of range
    // would point to a format record that isn't there.
    void CheckCell(CellAddress aAddress, const StoredCell& aCell) const
    {
        if (aCell.format >= mWorkbook.formats.size())
            Refuse("the cell " + CellName(aAddress) + " names a cell format that does not exist");
    }

    // Rows go in blocks of 32: the block's ROW records, then its cells. The cells come in row
    // order from the store; the row heights are merged in.
    void WriteRowsAndCells()
    {
        mRowHeights = mSheet.rowHeights;
        for (const std::uint32_t hidden : mSheet.hiddenRows)
            mRowHeights.emplace(hidden, kDefaultRowHeight);
        // Set only once the hidden rows are in the map, as one of them may come before the first
        // row with a height.
        mHeight = mRowHeights.begin();
        std::vector<PlacedCell> block;
        std::uint32_t blockStart = 0;
        mSheet.cells.VisitByRows(CellArea::WholeSheet(), [&](CellAddress anAddress, const StoredCell& aCell) {
            // Rounds the row down to its block: row 70 gives 70 - 6 = 64.
            const std::uint32_t start = anAddress.row - anAddress.row % kRowBlock;
            // The empty check matters for the first cell: if it is in row 100, its start of 96
            // differs from the initial 0, but there is nothing to write yet.
            if (start != blockStart && !block.empty()) {
                WriteBlock(blockStart, block);
                block.clear();
            }
            blockStart = start;
            block.push_back(PlacedCell{anAddress, &aCell});
        });
        // The walk writes a block only on meeting a cell of a later one, so the last block is
        // still pending here.
        if (!block.empty())
            WriteBlock(blockStart, block);
        WriteHeightsBefore(kMaxRows);
    }

    // Rows before aRow that have a height and no cells: ROW records only.
    void WriteHeightsBefore(std::uint32_t aRow)
    {
        for (; mHeight != mRowHeights.end() && mHeight->first < aRow; ++mHeight)
            WriteRow(mHeight->first, 0, 0);
    }

    // Merges two ascending sequences, the block's cells and the pending heights, into one ROW
    // record per row, then writes the cells. With cells in rows 3 and 7 and a height on row 5, the
    // records come out as 3, 5, 7, the middle one without columns.
    void WriteBlock(std::uint32_t aStart, const std::vector<PlacedCell>& aCells)
    {
        WriteHeightsBefore(aStart);
        const std::uint32_t end = aStart + kRowBlock;
        auto cell = aCells.begin();
        while (cell != aCells.end() || (mHeight != mRowHeights.end() && mHeight->first < end)) {
            // kMaxRows stands in once the cells run out, so that the next height's row wins the
            // minimum.
            std::uint32_t row = cell != aCells.end() ? cell->address.row : kMaxRows;
            if (mHeight != mRowHeights.end() && mHeight->first < end)
                row = std::min(row, mHeight->first);
            std::uint16_t first = 0, past = 0;
            if (cell != aCells.end() && cell->address.row == row) {
                first = static_cast<std::uint16_t>(cell->address.column);
                // Consumes the row's cells before its ROW record goes out, because that record
                // needs the column past the last one. Cells in B and E give first 1 and past 5,
                // which relies on columns ascending within a row.
                for (; cell != aCells.end() && cell->address.row == row; ++cell) {
                    CheckCell(cell->address, *cell->cell);
                    past = static_cast<std::uint16_t>(cell->address.column + 1);
                }
            }
            // A row with both cells and a height is covered by the one record below, so its height
            // must be passed over.
            if (mHeight != mRowHeights.end() && mHeight->first == row)
                ++mHeight;
            WriteRow(row, first, past);
        }
        for (const PlacedCell& placed : aCells)
            WriteCell(placed.address, *placed.cell);
    }

    // Starts a cell record in the buffer. aLength counts the six bytes of row, column and format
    // written here, so the caller must append exactly aLength - 6 more: four for an RK value,
    // eight for a double, none for a blank.
    void CellHeader(std::uint16_t aId, std::uint16_t aLength, CellAddress aAddress, std::uint32_t aFormat)
    {
        std::string& out = mWriter.Bytes();
        PutU16(out, aId);
        PutU16(out, aLength);
        PutU16(out, static_cast<std::uint16_t>(aAddress.row));
        PutU16(out, static_cast<std::uint16_t>(aAddress.column));
        PutU16(out, static_cast<std::uint16_t>(kStyleXfCount + aFormat));
    }

    void WriteCell(CellAddress aAddress, const StoredCell& aCell)
    {
        std::string& out = mWriter.Bytes();
        switch (aCell.kind) {
        case CellKind::Formula: return WriteFormula(aAddress, mWorkbook.formulas[aCell.FormulaIndex()], aCell.format);
        case CellKind::Number: {
            const double number = aCell.NumberValue();
            if (!std::isfinite(number))
                Refuse("the number in " + CellName(aAddress) + " is not finite");
            if (const auto rk = RkOf(number)) {
                CellHeader(rec::kRk, 10, aAddress, aCell.format);
                PutU32(out, *rk);
            } else {
                CellHeader(rec::kNumber, 14, aAddress, aCell.format);
                PutF64(out, number);
            }
            return;
        }
        case CellKind::Text: {
            // Add comes before the header because the record needs the index it returns. The
            // cell's name is passed as a function, so the string is built only if it is asked for.
            const std::uint32_t index = mStrings.Add(aCell.TextIndex(), [&] { return CellName(aAddress); });
            CellHeader(rec::kLabelSst, 10, aAddress, aCell.format);
            PutU32(out, index);
            return;
        }
        case CellKind::Boolean:
            CellHeader(rec::kBoolErr, 8, aAddress, aCell.format);
            PutU8(out, aCell.BooleanValue() ? 1 : 0);
            // Booleans and errors share this record type; the second byte tells them apart, 0 for
            // a boolean and 1 for an error.
            PutU8(out, 0);
            return;
        case CellKind::Error:
            CellHeader(rec::kBoolErr, 8, aAddress, aCell.format);
            PutU8(out, static_cast<std::uint8_t>(aCell.ErrorValue()));
            PutU8(out, 1);
            return;
        case CellKind::Blank: CellHeader(rec::kBlank, 6, aAddress, aCell.format); return;
        }
    }

    // Encodes the formula first, then builds the body with its cached result in eight bytes: a
    // plain double, or a tagged value for text, booleans and errors.
    void WriteFormula(CellAddress aAddress, const StoredFormula& aFormula, std::uint32_t aFormat)
    {
        WrittenFormula formula;
        try {
            // The tree the front end attached, or the one the text reads as.
            const formula::ParseContext sheets{mContext.sheetNames};
            formula = aFormula.tree ? WriteFormulaTokens(*aFormula.tree, mContext)
                                    : WriteFormulaTokens(formula::ParseFormula(aFormula.text, sheets), mContext);
        } catch (const std::runtime_error& e) { // the formula's text, or what the format holds
            Refuse("the formula " + aFormula.text + " of cell " + CellName(aAddress) +
                   " cannot be stored: " + e.what());
        }
        std::optional<std::u16string> text;
        std::string body;
        PutU16(body, static_cast<std::uint16_t>(aAddress.row));
        PutU16(body, static_cast<std::uint16_t>(aAddress.column));
        PutU16(body, static_cast<std::uint16_t>(kStyleXfCount + aFormat));
        if (const auto* number = std::get_if<double>(&aFormula.result)) {
            // A finite double never has 0xFFFF in its top two bytes, which is how readers tell a
            // number from the tagged results below.
            if (!std::isfinite(*number))
                Refuse("the number in " + CellName(aAddress) + " is not finite");
            PutF64(body, *number);
        } else {
            // Non-numeric results: a type byte, a value byte, and 0xFFFF in the top bytes.
            std::uint8_t type = 3, value = 0;
            if (const auto* result = std::get_if<std::string>(&aFormula.result)) {
                text = Utf16OrRefuse(*result, "the result of " + CellName(aAddress));
                if (text->size() > kMaxStringLength)
                    Refuse("the result of " + CellName(aAddress) + " is longer than 32767 characters");
                // Type 0 promises a STRING record after the formula; empty text has its own type 3
                // and gets none. Type 3 is also what remains for a result that is none of the
                // kinds tested.
                type = text->empty() ? 3 : 0;
            } else if (const auto* flag = std::get_if<bool>(&aFormula.result)) {
                type = 1, value = *flag ? 1 : 0;
            } else if (const auto* error = std::get_if<CellError>(&aFormula.result)) {
                type = 2, value = static_cast<std::uint8_t>(*error);
            }
            for (const std::uint8_t byte :
                 {type, std::uint8_t{0}, value, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}})
                PutU8(body, byte);
            PutU16(body, 0xFFFF);
        }
        // Recalculated on load (the cached result is only a hint to readers), and at every change
        // when the formula calls a volatile function.
        PutU16(body, static_cast<std::uint16_t>(0x0002 | (formula.isVolatile ? 0x0001 : 0)));
        PutU32(body, 0);
        // The length covers the tokens alone; the extra data follows them uncounted.
        PutU16(body, static_cast<std::uint16_t>(formula.tokens.size()));
        body.append(formula.tokens);
        body.append(formula.extra);
        mWriter.Record(rec::kFormula, body);
        // The text must come directly after its formula's record, since nothing in it names the
        // cell. The condition matches the one that chose type 0.
        if (text && !text->empty()) {
            ContinuedRecord record;
            record.AppendString(MakeFileString(std::move(*text)), 2);
            record.WriteTo(mWriter, rec::kString);
        }
    }

    // MERGEDCELLS records of at most 1026 areas each, as the application writes them.
    void WriteMergedCells()
    {
        constexpr std::size_t kAreasPerRecord = 1026;
        const std::vector<CellArea>& areas = mSheet.mergedAreas;
        // 2000 areas make two records, of 1026 and 974. A full one takes 2 + 1026 * 8 = 8210
        // bytes, within the 8224 a single record may hold.
        for (std::size_t first = 0; first < areas.size(); first += kAreasPerRecord) {
            const std::size_t count = std::min(kAreasPerRecord, areas.size() - first);
            std::string body;
            PutU16(body, static_cast<std::uint16_t>(count));
            for (std::size_t index = first; index < first + count; ++index) {
                const CellArea& area = areas[index];
                // Checked before the casts to 16 bits, which would otherwise wrap a row or column
                // past the limit into a valid-looking one.
                if (area.lastRow >= kMaxRows || area.lastColumn >= kMaxColumns || area.firstRow > area.lastRow ||
                    area.firstColumn > area.lastColumn)
                    Refuse("a merged area of sheet " + mSheet.name + " lies outside the sheet");
                PutU16(body, static_cast<std::uint16_t>(area.firstRow));
                PutU16(body, static_cast<std::uint16_t>(area.lastRow));
                PutU16(body, static_cast<std::uint16_t>(area.firstColumn));
                PutU16(body, static_cast<std::uint16_t>(area.lastColumn));
            }
            mWriter.Record(rec::kMergedCells, body);
        }
    }

    void WriteWindow2()
    {
        std::string body;
        // The two values differ by 0x0600, the bits that mark the sheet as selected and shown.
        PutU16(body, mSelected ? 0x06B6 : 0x00B6); // gridlines, headers, zeros, outline; the first sheet active
        PutU16(body, 0);
        PutU16(body, 0);
        PutU32(body, 0x40);
        PutU16(body, 0);
        PutU16(body, 0);
        PutU32(body, 0);
        mWriter.Record(rec::kWindow2, body);
    }
};

} // namespace

void WriteSheet(RecordWriter& aWriter, const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                const WriteContext& aContext, bool aSelected, const std::optional<SheetDrawing>& aDrawing)
{
    SheetWriter(aWriter, aWorkbook, aSheet, aStrings, aContext, aSelected, aDrawing).Write();
}

} // namespace wbs::xls
