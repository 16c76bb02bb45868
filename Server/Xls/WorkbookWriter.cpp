// WriteXls: the workbook globals (fonts, palette, formats, sheet list, shared strings), then one
// substream per sheet (column widths, rows, cells). Everything that can be refused is checked and
// encoded before the stream is assembled; the stream is a local, so a refusal leaves nothing behind.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/Palette.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace wbs {
namespace {

using namespace xls;

constexpr std::uint16_t kStyleXfCount = 15;   // the style formats every workbook starts with
constexpr std::uint16_t kMaxCellFormats = 4000; // Excel 97-2003 keeps at most about 4000 formats
constexpr std::size_t kMaxStringLength = 32767;
constexpr std::size_t kMaxSheetNameLength = 31;

std::string CellName(const SheetData& aSheet, CellAddress aAddress) {
    return aSheet.name + "!" + ColumnLetters(aAddress.column) + std::to_string(aAddress.row + 1);
}

[[noreturn]] void Refuse(const std::string& aReason) { throw FileError(aReason); }

std::u16string Utf16OrRefuse(std::string_view aText, const std::string& aWhere) {
    auto units = Utf8ToUtf16(aText);
    if (!units) Refuse("the text of " + aWhere + " is not valid UTF-8");
    return std::move(*units);
}

std::u16string Upper16(std::u16string aText) {
    for (char16_t& c : aText)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return aText;
}

void CheckSheetNames(const WorkbookData& aWorkbook) {
    if (aWorkbook.sheets.empty()) Refuse("a workbook needs at least one sheet");
    if (aWorkbook.sheets.size() > 0xFFFF) Refuse("a workbook may hold at most 65535 sheets");
    std::vector<std::u16string> seen;
    for (const SheetData& sheet : aWorkbook.sheets) {
        const std::u16string name = Utf16OrRefuse(sheet.name, "a sheet name");
        if (name.empty() || name.size() > kMaxSheetNameLength)
            Refuse("the sheet name \"" + sheet.name + "\" must have 1 to 31 characters");
        if (name.find_first_of(u":\\/?*[]") != std::u16string::npos || name.front() == u'\'' || name.back() == u'\'')
            Refuse("the sheet name \"" + sheet.name + "\" contains a character a sheet name may not hold");
        std::u16string folded = Upper16(name);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) Refuse("two sheets are named \"" + sheet.name + "\"");
        seen.push_back(std::move(folded));
    }
}

void CheckColour(std::uint32_t aColour, const std::string& aWhere) {
    if (aColour > 0xFFFFFF) Refuse("the colour " + std::to_string(aColour) + " of " + aWhere + " is not an RGB colour");
}

void CheckFormatting(const WorkbookData& aWorkbook) {
    if (aWorkbook.fonts.empty()) Refuse("a workbook needs a default font");
    if (aWorkbook.formats.empty()) Refuse("a workbook needs a default cell format");
    if (aWorkbook.formats.size() > kMaxCellFormats) Refuse("a workbook may hold at most 4000 cell formats");
    if (aWorkbook.fonts.size() > 0xFFF0) Refuse("a workbook may hold at most 65520 fonts");
    for (std::size_t i = 0; i < aWorkbook.fonts.size(); ++i) {
        const Font& font = aWorkbook.fonts[i];
        const std::string where = "font " + std::to_string(i) + " (" + font.name + ")";
        const auto name = Utf16OrRefuse(font.name, where);
        if (name.empty() || name.size() > 255) Refuse("the name of " + where + " must have 1 to 255 characters");
        if (!(font.sizePoints >= 1.0 && font.sizePoints <= 409.0)) Refuse("the size of " + where + " must lie between 1 and 409 points");
        CheckColour(font.color, where);
    }
    for (std::size_t i = 0; i < aWorkbook.formats.size(); ++i) {
        const CellFormat& format = aWorkbook.formats[i];
        if (format.font >= aWorkbook.fonts.size()) Refuse("cell format " + std::to_string(i) + " names a font that does not exist");
        if (format.hasInterior) CheckColour(format.interiorColor, "cell format " + std::to_string(i));
    }
}

std::vector<std::uint32_t> ColoursUsed(const WorkbookData& aWorkbook) {
    std::vector<std::uint32_t> colours;
    for (const Font& font : aWorkbook.fonts) colours.push_back(font.color);
    for (const CellFormat& format : aWorkbook.formats)
        if (format.hasInterior) colours.push_back(format.interiorColor);
    return colours;
}

// BIFF font numbers skip 4, a gap kept from older versions of the format.
std::uint16_t FontNumber(std::size_t aFont) { return static_cast<std::uint16_t>(aFont < 4 ? aFont : aFont + 1); }

// ---- shared strings and prepared cells --------------------------------------------------------

// The shared string table, built as the cells are prepared: each text once, in order of first use.
class SharedStrings {
public:
    explicit SharedStrings(std::size_t aExpected) {
        FIndex.reserve(aExpected);
        std::string counts(8, '\0'); // total and unique counts, known at the end
        FTable.AppendWhole(counts);
    }

    // aText must outlive this table (the model's own strings do); aWhere names the cell.
    template <typename Where>
    std::uint32_t Add(std::string_view aText, const Where& aWhere) {
        ++FTotal;
        const auto [found, inserted] = FIndex.try_emplace(aText, static_cast<std::uint32_t>(FIndex.size()));
        if (!inserted) return found->second;
        const bool ascii = std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::pair<std::size_t, std::size_t> start;
        if (ascii) {
            if (aText.size() > kMaxStringLength) Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            start = FTable.AppendNarrowString(aText, 2);
        } else {
            std::u16string units = Utf16OrRefuse(aText, aWhere());
            if (units.size() > kMaxStringLength) Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            start = FTable.AppendString(MakeFileString(std::move(units)), 2);
        }
        if (found->second % kStartStep == 0) FStarts.push_back(start);
        return found->second;
    }

    void Write(RecordWriter& aWriter) {
        FTable.PatchU32(0, FTotal);
        FTable.PatchU32(4, static_cast<std::uint32_t>(FIndex.size()));
        const std::vector<std::size_t> positions = FTable.WriteTo(aWriter, rec::kSst);
        // EXTSST, a seek index for readers: where every perBucket-th string starts, in at most
        // 128 buckets of a multiple of 8 strings, as Excel writes it.
        const std::size_t unique = FIndex.size();
        const std::size_t perBucket = std::max<std::size_t>(kStartStep, ((unique + 127) / 128 + kStartStep - 1) / kStartStep * kStartStep);
        std::string ext;
        PutU16(ext, static_cast<std::uint16_t>(perBucket));
        for (std::size_t i = 0; i < FStarts.size(); i += perBucket / kStartStep) {
            const auto& [segment, offset] = FStarts[i];
            PutU32(ext, static_cast<std::uint32_t>(positions[segment] + 4 + offset));
            PutU16(ext, static_cast<std::uint16_t>(4 + offset));
            PutU16(ext, 0);
        }
        aWriter.Record(rec::kExtSst, ext);
    }

private:
    static constexpr std::size_t kStartStep = 8; // string starts kept: every 8th, the smallest bucket
    ContinuedRecord FTable;
    std::unordered_map<std::string_view, std::uint32_t> FIndex;
    std::vector<std::pair<std::size_t, std::size_t>> FStarts;
    std::uint32_t FTotal = 0;
};

// ---- records ------------------------------------------------------------------------------------

std::string BofBody(std::uint16_t aType) {
    std::string body;
    PutU16(body, rec::kBiff8Version);
    PutU16(body, aType);
    PutU16(body, 0x0DBB); // build
    PutU16(body, 0x07CC); // year
    PutU32(body, 0);
    PutU32(body, 0x00000006); // lowest version to read the file: BIFF8
    return body;
}

std::string U16Body(std::uint16_t aValue) {
    std::string body;
    PutU16(body, aValue);
    return body;
}

void WriteWindow1(RecordWriter& aWriter) {
    std::string body;
    for (const std::uint16_t v : {0x0000, 0x0000, 0x3FCF, 0x2A4E, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258}) PutU16(body, v);
    aWriter.Record(rec::kWindow1, body);
}

void WriteFont(RecordWriter& aWriter, const Font& aFont, const WorkbookPalette& aPalette) {
    std::string body;
    PutU16(body, RowHeightToFile(aFont.sizePoints)); // twips, as for rows
    PutU16(body, static_cast<std::uint16_t>((aFont.bold ? 0x0001 : 0) | (aFont.italic ? 0x0002 : 0))); // bold also as the old flag
    PutU16(body, aPalette.IndexOf(aFont.color));
    PutU16(body, aFont.bold ? 700 : 400);
    PutU16(body, 0);  // no super- or subscript
    PutU8(body, 0);   // no underline
    PutU8(body, 0);   // font family unknown
    PutU8(body, 0);   // character set: ANSI
    PutU8(body, 0);
    PutFileString(body, MakeFileString(*Utf8ToUtf16(aFont.name)), 1);
    aWriter.Record(rec::kFont, body);
}

void WriteXf(RecordWriter& aWriter, std::uint16_t aFont, bool aStyle, std::uint8_t aUsed, const CellFormat* aFill,
             const WorkbookPalette& aPalette) {
    std::string body;
    PutU16(body, aFont);
    PutU16(body, 0);                              // number format General
    PutU16(body, aStyle ? 0xFFF5 : 0x0001);       // locked; a style has no parent, a cell format has style 0
    PutU8(body, 0x20);                            // aligned at the bottom
    PutU8(body, 0);                               // no rotation
    PutU8(body, 0);
    PutU8(body, aUsed);
    PutU32(body, 0);                              // no borders
    const bool solid = aFill && aFill->hasInterior;
    PutU32(body, solid ? 0x04000000u : 0u);       // fill pattern 1 (solid) in the top six bits
    const std::uint16_t foreground = solid ? aPalette.IndexOf(aFill->interiorColor) : kSystemText;
    PutU16(body, static_cast<std::uint16_t>(foreground | (kSystemBackground << 7)));
    aWriter.Record(rec::kXf, body);
}

void WritePalette(RecordWriter& aWriter, const WorkbookPalette& aPalette) {
    std::string body;
    PutU16(body, static_cast<std::uint16_t>(kPaletteSize));
    for (const std::uint32_t colour : aPalette.Entries()) PutU32(body, colour); // R, G, B, 0: the model's byte order
    aWriter.Record(rec::kPalette, body);
}

void WriteExternSheets(RecordWriter& aWriter, const ExternSheets& aSheets, std::size_t aSheetCount) {
    if (aSheets.Empty()) return;
    std::string local;
    PutU16(local, static_cast<std::uint16_t>(aSheetCount));
    PutU16(local, 0x0401); // this workbook's own sheets
    aWriter.Record(rec::kSupBook, local);
    if (!aSheets.AddInNames().empty()) {
        aWriter.Record(rec::kSupBook, std::string("\x01\x00\x01\x3A", 4)); // the add-in functions
        for (const std::string& name : aSheets.AddInNames()) {
            std::string body;
            PutU16(body, 0); // an add-in function name
            PutU32(body, 0);
            PutFileString(body, MakeFileString(*Utf8ToUtf16(name)), 1);
            PutU16(body, 2);
            body.append("\x1C\x17", 2); // its value: #REF!, as Excel writes it
            aWriter.Record(rec::kExternName, body);
        }
    }
    std::string body;
    PutU16(body, static_cast<std::uint16_t>(aSheets.Entries().size()));
    for (const auto& [first, last] : aSheets.Entries()) {
        PutU16(body, first == ExternSheets::kAddInSheets ? 1 : 0); // which SUPBOOK above
        PutU16(body, first);
        PutU16(body, last);
    }
    aWriter.Record(rec::kExternSheet, body);
}

// ---- cells -----------------------------------------------------------------------------------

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

    std::string CellName(CellAddress aAddress) const { return wbs::CellName(FSheet, aAddress); }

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

std::string WriteXls(const WorkbookData& aWorkbook) {
    CheckSheetNames(aWorkbook);
    CheckFormatting(aWorkbook);

    std::vector<std::string> sheetNames;
    std::size_t cellCount = 0;
    for (const SheetData& sheet : aWorkbook.sheets) {
        sheetNames.push_back(sheet.name);
        cellCount += sheet.cells.size();
    }
    ExternSheets externSheets;
    const EncodeContext context{&sheetNames, &externSheets};
    SharedStrings strings(cellCount);

    // The sheets first, into their own buffer: writing them fills the shared strings and the
    // external sheet table that the globals, which come first in the file, hold.
    RecordWriter sheets(cellCount * 16 + 1024);
    std::vector<std::size_t> sheetOffsets;
    for (std::size_t i = 0; i < aWorkbook.sheets.size(); ++i) {
        sheetOffsets.push_back(sheets.Position());
        SheetWriter(sheets, aWorkbook, aWorkbook.sheets[i], strings, context, i == 0).Write();
    }

    const WorkbookPalette palette(ColoursUsed(aWorkbook));
    RecordWriter globals(cellCount * 8 + 4096);
    globals.Record(rec::kBof, BofBody(rec::kBofGlobals));
    globals.Record(rec::kCodePage, U16Body(1200)); // UTF-16
    WriteWindow1(globals);
    globals.Record(rec::kDateMode, U16Body(0));
    for (const Font& font : aWorkbook.fonts) WriteFont(globals, font, palette);
    for (std::size_t i = aWorkbook.fonts.size(); i < 4; ++i) WriteFont(globals, aWorkbook.fonts[0], palette); // readers expect four
    const std::uint16_t defaultFont = FontNumber(aWorkbook.formats[0].font);
    for (std::uint16_t i = 0; i < kStyleXfCount; ++i) WriteXf(globals, defaultFont, true, i == 0 ? 0x00 : 0xF4, nullptr, palette);
    for (const CellFormat& format : aWorkbook.formats) WriteXf(globals, FontNumber(format.font), false, 0xF8, &format, palette);
    globals.Record(rec::kStyle, std::string("\x00\x80\x00\xFF", 4)); // the built-in style Normal on format 0
    WritePalette(globals, palette);
    std::vector<std::size_t> sheetOffsetFields;
    for (const SheetData& sheet : aWorkbook.sheets) {
        std::string body;
        PutU32(body, 0); // the sheet's stream position, filled in below
        PutU8(body, 0);  // visible
        PutU8(body, 0);  // worksheet
        PutFileString(body, MakeFileString(*Utf8ToUtf16(sheet.name)), 1);
        sheetOffsetFields.push_back(globals.Position() + 4);
        globals.Record(rec::kBoundSheet, body);
    }
    WriteExternSheets(globals, externSheets, aWorkbook.sheets.size());
    strings.Write(globals);
    globals.Record(rec::kEof, {});

    for (std::size_t i = 0; i < sheetOffsetFields.size(); ++i)
        SetU32At(globals.Bytes(), sheetOffsetFields[i], static_cast<std::uint32_t>(globals.Position() + sheetOffsets[i]));
    return WriteWorkbookCompoundFile({globals.Bytes(), sheets.Bytes()});
}

} // namespace wbs
