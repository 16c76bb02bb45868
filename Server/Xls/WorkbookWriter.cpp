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

class SharedStrings {
public:
    std::uint32_t Add(const std::string& aText, const std::string& aWhere) {
        ++FTotal;
        const auto found = FIndex.find(aText);
        if (found != FIndex.end()) return found->second;
        std::u16string units = Utf16OrRefuse(aText, aWhere);
        if (units.size() > kMaxStringLength) Refuse("the text of " + aWhere + " is longer than 32767 characters");
        const auto index = static_cast<std::uint32_t>(FStrings.size());
        FStrings.push_back(MakeFileString(std::move(units)));
        FIndex.emplace(aText, index);
        return index;
    }

    void Write(RecordWriter& aWriter) const {
        ContinuedRecord sst;
        std::string counts;
        PutU32(counts, FTotal);
        PutU32(counts, static_cast<std::uint32_t>(FStrings.size()));
        sst.AppendWhole(counts);
        const std::size_t perBucket = std::max<std::size_t>(8, (FStrings.size() + 127) / 128);
        std::vector<std::pair<std::size_t, std::size_t>> bucketStarts;
        for (std::size_t i = 0; i < FStrings.size(); ++i) {
            const auto start = sst.AppendString(FStrings[i], 2);
            if (i % perBucket == 0) bucketStarts.push_back(start);
        }
        const std::vector<std::size_t> positions = sst.WriteTo(aWriter, rec::kSst);
        std::string ext;
        PutU16(ext, static_cast<std::uint16_t>(perBucket));
        for (const auto& [segment, offset] : bucketStarts) {
            PutU32(ext, static_cast<std::uint32_t>(positions[segment] + 4 + offset));
            PutU16(ext, static_cast<std::uint16_t>(4 + offset));
            PutU16(ext, 0);
        }
        aWriter.Record(rec::kExtSst, ext);
    }

private:
    std::vector<FileString> FStrings;
    std::unordered_map<std::string, std::uint32_t> FIndex;
    std::uint32_t FTotal = 0;
};

// What each cell becomes, decided before writing: its string index or its formula tokens.
struct PreparedSheet {
    std::vector<std::uint32_t> stringIndex;      // per cell holding a constant text, in map order
    std::vector<std::string> formulaTokens;      // per formula cell, in map order
    std::vector<std::u16string> formulaStrings;  // per formula cell with a text result, in map order
};

double CheckedNumber(double aValue, const std::string& aWhere) {
    if (!std::isfinite(aValue)) Refuse("the number in " + aWhere + " is not finite");
    return aValue;
}

PreparedSheet PrepareSheet(const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                           const EncodeContext& aContext) {
    PreparedSheet prepared;
    for (const auto& [address, cell] : aSheet.cells) {
        if (address.row >= kMaxRows || address.column >= kMaxColumns)
            Refuse("the cell at row " + std::to_string(address.row + 1) + ", column " + std::to_string(address.column + 1) +
                   " of sheet " + aSheet.name + " lies outside 65536 rows and 256 columns");
        const std::string where = CellName(aSheet, address);
        if (cell.format >= aWorkbook.formats.size()) Refuse("the cell " + where + " names a cell format that does not exist");
        if (const auto* number = std::get_if<double>(&cell.value)) CheckedNumber(*number, where);
        if (!cell.formula.empty()) {
            try {
                prepared.formulaTokens.push_back(EncodeFormula(cell.formula, aContext));
            } catch (const FormulaError& e) {
                Refuse("the formula " + cell.formula + " of cell " + where + " cannot be stored: " + e.what());
            }
            if (const auto* text = std::get_if<std::string>(&cell.value)) {
                std::u16string units = Utf16OrRefuse(*text, "the result of " + where);
                if (units.size() > kMaxStringLength) Refuse("the result of " + where + " is longer than 32767 characters");
                prepared.formulaStrings.push_back(std::move(units));
            }
        } else if (const auto* text = std::get_if<std::string>(&cell.value)) {
            prepared.stringIndex.push_back(aStrings.Add(*text, where));
        }
    }
    return prepared;
}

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
    if (aSheets.Entries().empty()) return;
    std::string supbook;
    PutU16(supbook, static_cast<std::uint16_t>(aSheetCount));
    PutU16(supbook, 0x0401); // this workbook's own sheets
    aWriter.Record(rec::kSupBook, supbook);
    std::string body;
    PutU16(body, static_cast<std::uint16_t>(aSheets.Entries().size()));
    for (const auto& [first, last] : aSheets.Entries()) {
        PutU16(body, 0); // the SUPBOOK above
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

class SheetWriter {
public:
    SheetWriter(RecordWriter& aWriter, const SheetData& aSheet, const PreparedSheet& aPrepared, bool aSelected)
        : FWriter(aWriter), FSheet(aSheet), FPrepared(aPrepared), FSelected(aSelected) {}

    void Write() {
        FWriter.Record(rec::kBof, BofBody(rec::kBofWorksheet));
        std::string defaultHeight;
        PutU16(defaultHeight, 0);
        PutU16(defaultHeight, RowHeightToFile(kDefaultRowHeight));
        FWriter.Record(rec::kDefaultRowHeight, defaultHeight);
        FWriter.Record(rec::kDefColWidth, U16Body(8));
        WriteColumns();
        WriteDimensions();
        WriteRowsAndCells();
        WriteWindow2();
        FWriter.Record(rec::kEof, {});
    }

private:
    RecordWriter& FWriter;
    const SheetData& FSheet;
    const PreparedSheet& FPrepared;
    bool FSelected;
    std::size_t FNextString = 0;
    std::size_t FNextFormula = 0;
    std::size_t FNextFormulaString = 0;
    std::string FBody; // reused for every cell record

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

    void WriteDimensions() {
        std::uint32_t firstRow = 0, lastRow = 0;
        std::uint16_t firstColumn = 0, lastColumn = 0;
        if (!FSheet.cells.empty()) {
            firstRow = FSheet.cells.begin()->first.row;
            lastRow = FSheet.cells.rbegin()->first.row + 1;
            std::uint32_t minColumn = kMaxColumns, maxColumn = 0;
            for (const auto& entry : FSheet.cells) {
                minColumn = std::min(minColumn, entry.first.column);
                maxColumn = std::max(maxColumn, entry.first.column);
            }
            firstColumn = static_cast<std::uint16_t>(minColumn);
            lastColumn = static_cast<std::uint16_t>(maxColumn + 1);
        }
        std::string body;
        PutU32(body, firstRow);
        PutU32(body, lastRow);
        PutU16(body, firstColumn);
        PutU16(body, lastColumn);
        PutU16(body, 0);
        FWriter.Record(rec::kDimensions, body);
    }

    void WriteRow(std::uint32_t aRow, std::uint16_t aFirstColumn, std::uint16_t aEndColumn) {
        const auto height = FSheet.rowHeights.find(aRow);
        std::string body;
        PutU16(body, static_cast<std::uint16_t>(aRow));
        PutU16(body, aFirstColumn);
        PutU16(body, aEndColumn);
        std::uint32_t flags = 0x0100 | (std::uint32_t{kStyleXfCount} << 16);
        std::uint16_t twips = RowHeightToFile(kDefaultRowHeight);
        if (height != FSheet.rowHeights.end()) {
            twips = RowHeightToFile(height->second);
            flags |= 0x0040;                // the height is set, not taken from the font
            if (twips == 0) flags |= 0x0020; // zero height: hidden
        }
        PutU16(body, twips);
        PutU16(body, 0);
        PutU16(body, 0);
        PutU32(body, flags);
        FWriter.Record(rec::kRow, body);
    }

    void CheckRowHeights() const {
        for (const auto& [row, height] : FSheet.rowHeights) {
            if (row >= kMaxRows) Refuse("the row " + std::to_string(row + 1) + " of sheet " + FSheet.name + " lies beyond 65536 rows");
            if (!(height >= 0 && height <= 409.5)) Refuse("the height of row " + std::to_string(row + 1) + " of sheet " + FSheet.name + " must lie between 0 and 409.5 points");
        }
    }

    // Rows go in blocks of 32: the block's ROW records, then its cells.
    void WriteRowsAndCells() {
        CheckRowHeights();
        auto cell = FSheet.cells.begin();
        auto height = FSheet.rowHeights.begin();
        while (cell != FSheet.cells.end() || height != FSheet.rowHeights.end()) {
            const std::uint32_t nextRow = std::min(cell != FSheet.cells.end() ? cell->first.row : kMaxRows,
                                                   height != FSheet.rowHeights.end() ? height->first : kMaxRows);
            const std::uint32_t blockEnd = (nextRow / 32 + 1) * 32;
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
                        end = static_cast<std::uint16_t>(cellScan->first.column + 1);
                        ++cellScan;
                    }
                }
                if (height != FSheet.rowHeights.end() && height->first == row) ++height;
                WriteRow(row, first, end);
            }
            for (; cell != cellScan; ++cell) WriteCell(cell->first, cell->second);
        }
    }

    void CellHeader(std::uint16_t aId, std::size_t aLength, CellAddress aAddress, const Cell& aCell) {
        FBody.clear();
        PutU16(FBody, aId);
        PutU16(FBody, static_cast<std::uint16_t>(aLength));
        PutU16(FBody, static_cast<std::uint16_t>(aAddress.row));
        PutU16(FBody, static_cast<std::uint16_t>(aAddress.column));
        PutU16(FBody, static_cast<std::uint16_t>(kStyleXfCount + aCell.format));
    }

    void WriteCell(CellAddress aAddress, const Cell& aCell) {
        if (!aCell.formula.empty()) return WriteFormula(aAddress, aCell);
        std::string& out = FWriter.Bytes();
        if (const auto* number = std::get_if<double>(&aCell.value)) {
            if (const auto rk = RkOf(*number)) {
                CellHeader(rec::kRk, 10, aAddress, aCell);
                PutU32(FBody, *rk);
            } else {
                CellHeader(rec::kNumber, 14, aAddress, aCell);
                PutF64(FBody, *number);
            }
        } else if (std::holds_alternative<std::string>(aCell.value)) {
            CellHeader(rec::kLabelSst, 10, aAddress, aCell);
            PutU32(FBody, FPrepared.stringIndex[FNextString++]);
        } else if (const auto* flag = std::get_if<bool>(&aCell.value)) {
            CellHeader(rec::kBoolErr, 8, aAddress, aCell);
            PutU8(FBody, *flag ? 1 : 0);
            PutU8(FBody, 0);
        } else if (const auto* error = std::get_if<CellError>(&aCell.value)) {
            CellHeader(rec::kBoolErr, 8, aAddress, aCell);
            PutU8(FBody, static_cast<std::uint8_t>(*error));
            PutU8(FBody, 1);
        } else {
            CellHeader(rec::kBlank, 6, aAddress, aCell);
        }
        out.append(FBody);
    }

    void WriteFormula(CellAddress aAddress, const Cell& aCell) {
        const std::string& tokens = FPrepared.formulaTokens[FNextFormula++];
        CellHeader(rec::kFormula, 20 + 2 + tokens.size(), aAddress, aCell);
        FBody.erase(0, 4); // the record writer adds the header itself
        const std::u16string* text = nullptr;
        if (const auto* number = std::get_if<double>(&aCell.value)) {
            PutF64(FBody, *number);
        } else {
            // Non-numeric results: a type byte, a value byte, and 0xFFFF in the top bytes.
            std::uint8_t type = 3, value = 0;
            if (std::holds_alternative<std::string>(aCell.value)) {
                text = &FPrepared.formulaStrings[FNextFormulaString++];
                type = text->empty() ? 3 : 0;
            } else if (const auto* flag = std::get_if<bool>(&aCell.value)) {
                type = 1, value = *flag ? 1 : 0;
            } else if (const auto* error = std::get_if<CellError>(&aCell.value)) {
                type = 2, value = static_cast<std::uint8_t>(*error);
            }
            PutU8(FBody, type);
            PutU8(FBody, 0);
            PutU8(FBody, value);
            PutU8(FBody, 0);
            PutU8(FBody, 0);
            PutU8(FBody, 0);
            PutU16(FBody, 0xFFFF);
        }
        PutU16(FBody, 0x0002); // recalculate on load: the cached result is only a hint to readers
        PutU32(FBody, 0);
        PutU16(FBody, static_cast<std::uint16_t>(tokens.size()));
        FBody.append(tokens);
        FWriter.Record(rec::kFormula, FBody);
        if (text && !text->empty()) {
            ContinuedRecord record;
            record.AppendString(MakeFileString(*text), 2);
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
    for (const SheetData& sheet : aWorkbook.sheets) sheetNames.push_back(sheet.name);
    ExternSheets externSheets;
    const EncodeContext context{&sheetNames, &externSheets};
    SharedStrings strings;
    std::vector<PreparedSheet> prepared;
    std::size_t cellCount = 0;
    for (const SheetData& sheet : aWorkbook.sheets) {
        prepared.push_back(PrepareSheet(aWorkbook, sheet, strings, context));
        cellCount += sheet.cells.size();
    }
    const WorkbookPalette palette(ColoursUsed(aWorkbook));

    RecordWriter writer(4096 + cellCount * 16);
    writer.Record(rec::kBof, BofBody(rec::kBofGlobals));
    writer.Record(rec::kCodePage, U16Body(1200)); // UTF-16
    WriteWindow1(writer);
    writer.Record(rec::kDateMode, U16Body(0));
    for (const Font& font : aWorkbook.fonts) WriteFont(writer, font, palette);
    for (std::size_t i = aWorkbook.fonts.size(); i < 4; ++i) WriteFont(writer, aWorkbook.fonts[0], palette); // readers expect four
    const std::uint16_t defaultFont = FontNumber(aWorkbook.formats[0].font);
    for (std::uint16_t i = 0; i < kStyleXfCount; ++i) WriteXf(writer, defaultFont, true, i == 0 ? 0x00 : 0xF4, nullptr, palette);
    for (const CellFormat& format : aWorkbook.formats) WriteXf(writer, FontNumber(format.font), false, 0xF8, &format, palette);
    writer.Record(rec::kStyle, std::string("\x00\x80\x00\xFF", 4)); // the built-in style Normal on format 0
    WritePalette(writer, palette);

    std::vector<std::size_t> sheetOffsetFields;
    for (const SheetData& sheet : aWorkbook.sheets) {
        std::string body;
        PutU32(body, 0); // the sheet's stream position, filled in below
        PutU8(body, 0);  // visible
        PutU8(body, 0);  // worksheet
        PutFileString(body, MakeFileString(*Utf8ToUtf16(sheet.name)), 1);
        sheetOffsetFields.push_back(writer.Position() + 4);
        writer.Record(rec::kBoundSheet, body);
    }
    WriteExternSheets(writer, externSheets, aWorkbook.sheets.size());
    strings.Write(writer);
    writer.Record(rec::kEof, {});

    for (std::size_t i = 0; i < aWorkbook.sheets.size(); ++i) {
        SetU32At(writer.Bytes(), sheetOffsetFields[i], static_cast<std::uint32_t>(writer.Position()));
        SheetWriter(writer, aWorkbook.sheets[i], prepared[i], i == 0).Write();
    }
    return WriteWorkbookCompoundFile(writer.Bytes());
}

} // namespace wbs
