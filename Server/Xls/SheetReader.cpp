// Reading a worksheet substream. Cell records in order of rows become map entries inserted at the
// end; single records without continuation take a short path, everything else goes through the
// general record reader.

#include "Server/Xls/SheetReader.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"

#include <bit>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace wbs::xls {
namespace {

constexpr std::uint16_t kExpToken = 0x01;

CellValue ErrorValue(std::uint8_t aCode, const RecordCursor& aCursor) {
    switch (aCode) {
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: return static_cast<CellError>(aCode);
    default: aCursor.Fail("holds the unknown error code " + std::to_string(aCode));
    }
}

double RkValue(std::uint32_t aRk) {
    double value = 0;
    if (aRk & 0x02) value = static_cast<double>(static_cast<std::int32_t>(aRk) >> 2);
    else value = std::bit_cast<double>(static_cast<std::uint64_t>(aRk & 0xFFFFFFFC) << 32);
    return (aRk & 0x01) ? value / 100.0 : value;
}

struct SharedFormula {
    std::uint16_t firstRow, lastRow;
    std::uint8_t firstColumn, lastColumn;
    std::string tokens;
};

class SheetReader {
public:
    SheetReader(std::string_view aStream, const Globals& aGlobals, SheetData& aSheet, FormatMapping& aFormats)
        : FStream(aStream), FGlobals(aGlobals), FSheet(aSheet), FFormats(aFormats) {}

    void Read(std::uint32_t aOffset) {
        if (aOffset >= FStream.size()) Damaged("the sheet " + FSheet.name + " begins beyond the end of the workbook stream");
        RecordStream first(FStream, aOffset);
        Record record;
        if (!first.Next(record)) Damaged("the sheet " + FSheet.name + " is missing");
        CheckBof(record, rec::kBofWorksheet, ("the sheet " + FSheet.name).c_str());
        std::size_t position = first.Position();
        for (;;) {
            // Most records are single cells without continuation: they take the short way.
            if (const std::size_t next = SimpleCell(position)) {
                position = next;
                continue;
            }
            RecordStream records(FStream, position);
            if (!records.Next(record)) Damaged("the sheet " + FSheet.name + " ends without an EOF record");
            if (record.id == rec::kEof) break;
            if (record.id == rec::kBof) SkipSubstream(records, record);
            else Dispatch(record);
            position = records.Position();
        }
        ResolveSharedFormulas();
    }

private:
    std::string_view FStream;
    Record FSimple; // the record SimpleCell reads, kept to reuse its storage
    const Globals& FGlobals;
    SheetData& FSheet;
    FormatMapping& FFormats;
    Cell* FPendingString = nullptr;                  // a formula whose text result follows in STRING
    std::vector<std::pair<CellAddress, CellAddress>> FSharedCells; // cell, and the cell holding its formula
    std::map<CellAddress, SharedFormula> FShared;    // by the first cell of the range

    // Embedded substreams (charts on the sheet) have their own BOF ... EOF.
    void SkipSubstream(RecordStream& aRecords, Record& aRecord) {
        int depth = 1;
        while (depth > 0) {
            if (!aRecords.Next(aRecord)) Damaged("an embedded object of sheet " + FSheet.name + " has no end");
            if (aRecord.id == rec::kBof) ++depth;
            else if (aRecord.id == rec::kEof) --depth;
        }
    }

    // A NUMBER, RK, LABELSST or BLANK record at aPosition, not continued, read straight from the
    // stream; the position after it, or 0 for any other record (read the general way).
    std::size_t SimpleCell(std::size_t aPosition) {
        if (FStream.size() - aPosition < 4 + 6) return 0;
        const std::uint16_t id = GetU16(FStream, aPosition);
        const std::size_t length = GetU16(FStream, aPosition + 2);
        const std::size_t next = aPosition + 4 + length;
        const std::size_t needed = id == rec::kNumber ? 14 : id == rec::kRk || id == rec::kLabelSst ? 10 : id == rec::kBlank ? 6 : 0;
        if (needed == 0 || length < needed || next > FStream.size()) return 0;
        if (FStream.size() - next >= 2 && GetU16(FStream, next) == rec::kContinue) return 0;
        const std::string_view body = FStream.substr(aPosition + 4, length);
        FSimple.id = id;
        FSimple.offset = aPosition;
        FSimple.segments.assign(1, body);
        const RecordCursor cursor(FSimple); // for messages only: the fields are read directly
        Cell& cell = Place(cursor, GetU16(body, 0), GetU16(body, 2), GetU16(body, 4));
        if (id == rec::kNumber) {
            cell.value = GetF64(body, 6);
        } else if (id == rec::kRk) {
            cell.value = RkValue(GetU32(body, 6));
        } else if (id == rec::kLabelSst) {
            const std::uint32_t index = GetU32(body, 6);
            if (index >= FGlobals.strings.size()) cursor.Fail("names the shared string " + std::to_string(index) + ", which does not exist");
            cell.value = std::string(FGlobals.strings[index]);
        }
        return next;
    }

    Cell& Place(const RecordCursor& aCursor, std::uint16_t aRow, std::uint16_t aColumn, std::uint16_t aXf) {
        if (aColumn >= kMaxColumns) aCursor.Fail("places a cell in column " + std::to_string(aColumn + 1) + ", beyond 256 columns");
        const std::uint32_t format = FFormats.FormatOf(aXf, aCursor);
        const std::size_t before = FSheet.cells.size();
        // Cells come in order, so the end is the place to insert; a repeated cell replaces the first.
        Cell& cell = FSheet.cells.emplace_hint(FSheet.cells.end(), std::piecewise_construct, std::forward_as_tuple(CellAddress{aRow, aColumn}),
                                               std::forward_as_tuple())->second;
        if (FSheet.cells.size() == before) cell = Cell{};
        cell.format = format;
        return cell;
    }

    Cell& PlaceFromHeader(RecordCursor& aCursor) {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t column = aCursor.U16();
        return Place(aCursor, row, column, aCursor.U16());
    }

    void Dispatch(const Record& aRecord) {
        RecordCursor cursor(aRecord);
        switch (aRecord.id) {
        case rec::kNumber: {
            Cell& cell = PlaceFromHeader(cursor);
            cell.value = cursor.F64();
            break;
        }
        case rec::kRk: {
            Cell& cell = PlaceFromHeader(cursor);
            cell.value = RkValue(cursor.U32());
            break;
        }
        case rec::kMulRk: ReadMulRk(cursor); break;
        case rec::kLabelSst: {
            Cell& cell = PlaceFromHeader(cursor);
            const std::uint32_t index = cursor.U32();
            if (index >= FGlobals.strings.size()) cursor.Fail("names the shared string " + std::to_string(index) + ", which does not exist");
            cell.value = std::string(FGlobals.strings[index]);
            break;
        }
        case rec::kLabel: {
            Cell& cell = PlaceFromHeader(cursor);
            cell.value = cursor.String(2);
            break;
        }
        case rec::kBlank: PlaceFromHeader(cursor); break;
        case rec::kMulBlank: ReadMulBlank(cursor); break;
        case rec::kBoolErr: {
            Cell& cell = PlaceFromHeader(cursor);
            const std::uint8_t value = cursor.U8();
            if (cursor.U8()) cell.value = ErrorValue(value, cursor);
            else cell.value = value != 0;
            break;
        }
        case rec::kFormula: ReadFormula(cursor); break;
        case rec::kString:
            if (FPendingString) FPendingString->value = cursor.String(2);
            FPendingString = nullptr;
            break;
        case rec::kShrFmla: ReadSharedFormula(cursor); break;
        case rec::kColInfo: ReadColInfo(cursor); break;
        case rec::kRow: ReadRow(cursor); break;
        default: break;
        }
    }

    void ReadMulRk(RecordCursor& aCursor) {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t first = aCursor.U16();
        if (aCursor.Remaining() < 2 || (aCursor.Remaining() - 2) % 6 != 0) aCursor.Fail("has a length that fits no list of numbers");
        const std::size_t count = (aCursor.Remaining() - 2) / 6;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t xf = aCursor.U16();
            Cell& cell = Place(aCursor, row, static_cast<std::uint16_t>(first + i), xf);
            cell.value = RkValue(aCursor.U32());
        }
    }

    void ReadMulBlank(RecordCursor& aCursor) {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t first = aCursor.U16();
        if (aCursor.Remaining() < 2 || (aCursor.Remaining() - 2) % 2 != 0) aCursor.Fail("has a length that fits no list of blanks");
        const std::size_t count = (aCursor.Remaining() - 2) / 2;
        for (std::size_t i = 0; i < count; ++i) Place(aCursor, row, static_cast<std::uint16_t>(first + i), aCursor.U16());
    }

    DecodeContext Context(CellAddress aBase) const {
        DecodeContext context;
        context.baseRow = aBase.row;
        context.baseColumn = aBase.column;
        context.addInNameOf = [this](std::uint16_t aIndex, std::uint16_t aNumber) -> std::optional<std::string> {
            if (aIndex >= FGlobals.externSheets.size()) return std::nullopt;
            const std::uint16_t supbook = FGlobals.externSheets[aIndex].supbook;
            if (supbook >= FGlobals.externNames.size() || !FGlobals.supbookIsAddIn[supbook]) return std::nullopt;
            const auto& names = FGlobals.externNames[supbook];
            if (aNumber == 0 || aNumber > names.size()) return std::nullopt;
            return names[aNumber - 1];
        };
        context.sheetOf = [this](std::uint16_t aIndex) -> std::optional<std::string> {
            if (aIndex >= FGlobals.externSheets.size()) return std::nullopt;
            const auto& xti = FGlobals.externSheets[aIndex];
            if (xti.supbook >= FGlobals.supbookIsLocal.size() || !FGlobals.supbookIsLocal[xti.supbook]) return std::nullopt;
            if (xti.first >= FGlobals.sheets.size() || xti.last >= FGlobals.sheets.size()) return std::nullopt;
            std::string text = QuotedSheetName(FGlobals.sheets[xti.first].name);
            if (xti.last != xti.first) {
                // A sheet range is quoted as a whole when either name needs quotes.
                const std::string last = QuotedSheetName(FGlobals.sheets[xti.last].name);
                if (text.front() == '\'' || last.front() == '\'') {
                    const std::string both = FGlobals.sheets[xti.first].name + ":" + FGlobals.sheets[xti.last].name;
                    std::string quoted = "'";
                    for (const char c : both) {
                        if (c == '\'') quoted += '\'';
                        quoted += c;
                    }
                    return quoted + "'";
                }
                text += ":" + last;
            }
            return text;
        };
        return context;
    }

    void ReadFormula(RecordCursor& aCursor) {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t column = aCursor.U16();
        Cell& cell = Place(aCursor, row, column, aCursor.U16());
        const std::string_view result = aCursor.Bytes(8);
        FPendingString = nullptr;
        if (GetU16(result, 6) != 0xFFFF) {
            cell.value = GetF64(result, 0);
        } else {
            switch (GetU8(result, 0)) {
            case 0:
                cell.value = std::string();
                FPendingString = &cell;
                break;
            case 1: cell.value = GetU8(result, 2) != 0; break;
            case 2: cell.value = ErrorValue(GetU8(result, 2), aCursor); break;
            case 3: cell.value = std::string(); break;
            default: aCursor.Fail("holds a formula result of unknown type");
            }
        }
        aCursor.Skip(2 + 4);
        const std::uint16_t length = aCursor.U16();
        const std::string_view tokens = aCursor.Bytes(std::min<std::size_t>(length, aCursor.Remaining()));
        if (tokens.size() < length) aCursor.Fail("is shorter than its formula");
        if (!tokens.empty() && tokens[0] == kExpToken && tokens.size() >= 5) {
            // Part of a shared formula (or an array formula) stored once for a range of cells.
            FSharedCells.emplace_back(CellAddress{row, column}, CellAddress{GetU16(tokens, 1), GetU16(tokens, 3)});
            return;
        }
        if (auto text = DecodeFormula(tokens, Context(CellAddress{row, column}))) cell.formula = std::move(*text);
    }

    void ReadSharedFormula(RecordCursor& aCursor) {
        SharedFormula shared;
        shared.firstRow = aCursor.U16();
        shared.lastRow = aCursor.U16();
        shared.firstColumn = aCursor.U8();
        shared.lastColumn = aCursor.U8();
        aCursor.Skip(2);
        const std::uint16_t length = aCursor.U16();
        if (aCursor.Remaining() < length) aCursor.Fail("is shorter than its formula");
        shared.tokens = std::string(aCursor.Bytes(length));
        FShared[CellAddress{shared.firstRow, shared.firstColumn}] = std::move(shared);
    }

    // Cells of a shared formula decode its tokens relative to themselves; array formulas and
    // tables keep only their values.
    void ResolveSharedFormulas() {
        for (const auto& [address, owner] : FSharedCells) {
            const auto shared = FShared.find(owner);
            if (shared == FShared.end()) continue;
            const SharedFormula& f = shared->second;
            if (address.row < f.firstRow || address.row > f.lastRow || address.column < f.firstColumn || address.column > f.lastColumn) continue;
            if (auto text = DecodeFormula(f.tokens, Context(address))) FSheet.cells[address].formula = std::move(*text);
        }
    }

    void ReadColInfo(RecordCursor& aCursor) {
        const std::uint16_t first = aCursor.U16();
        const std::uint16_t last = aCursor.U16();
        const std::uint16_t width = aCursor.U16();
        aCursor.U16();
        const bool hidden = (aCursor.U16() & 0x0001) != 0;
        for (std::uint32_t column = first; column <= last && column < kMaxColumns; ++column)
            FSheet.columnWidths[column] = hidden ? 0.0 : ColumnWidthFromFile(width);
    }

    void ReadRow(RecordCursor& aCursor) {
        const std::uint16_t row = aCursor.U16();
        aCursor.Skip(4);
        const std::uint16_t height = aCursor.U16() & 0x7FFF;
        aCursor.Skip(4);
        const std::uint32_t flags = aCursor.U32();
        if (flags & 0x0020) FSheet.rowHeights[row] = 0.0;
        else if (flags & 0x0040) FSheet.rowHeights[row] = RowHeightFromFile(height);
    }
};

} // namespace

void ReadSheet(std::string_view aStream, std::uint32_t aOffset, const Globals& aGlobals, FormatMapping& aFormats, SheetData& aSheet) {
    SheetReader(aStream, aGlobals, aSheet, aFormats).Read(aOffset);
}

} // namespace wbs::xls
