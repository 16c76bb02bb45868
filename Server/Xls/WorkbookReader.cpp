// ReadXls: the workbook globals first (fonts, formats, palette, sheet list, shared strings,
// external sheet table), then each worksheet's substream. The workbook is built in a local and
// returned only when every part was read; any fault raises FileError.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/Palette.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <cctype>

namespace wbs {
namespace {

using namespace xls;

constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kExpToken = 0x01;

struct RawFont {
    Font font;
    std::uint16_t colourIndex = 0;
};

struct RawXf {
    std::uint16_t font = 0;
    bool isStyle = false;
    std::uint8_t pattern = 0;
    std::uint16_t patternColour = 0;
};

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    bool isWorksheet = true;
};

struct Globals {
    std::vector<RawFont> fonts;
    std::vector<RawXf> xfs;
    PaletteEntries palette = DefaultPalette();
    std::vector<SheetEntry> sheets;
    // The shared strings: views into the stream for plain ASCII ones (most), else into
    // convertedStrings, whose elements never move.
    std::vector<std::string_view> strings;
    std::deque<std::string> convertedStrings;
    std::vector<bool> supbookIsLocal;
    std::vector<bool> supbookIsAddIn;
    std::vector<std::vector<std::string>> externNames; // per SUPBOOK, in order
    struct Xti { std::uint16_t supbook, first, last; };
    std::vector<Xti> externSheets;
};

[[noreturn]] void Damaged(const std::string& aDetail) { throw FileError("the file is damaged: " + aDetail); }

bool IsCellRefLike(std::string_view aName) {
    std::size_t i = 0;
    while (i < aName.size() && std::isalpha(static_cast<unsigned char>(aName[i]))) ++i;
    const std::size_t letters = i;
    while (i < aName.size() && std::isdigit(static_cast<unsigned char>(aName[i]))) ++i;
    return letters > 0 && letters <= 3 && i > letters && i == aName.size();
}

// A sheet name as a formula writes it: in quotes unless it is a plain word.
std::string QuotedSheetName(const std::string& aName) {
    bool plain = !aName.empty() && !std::isdigit(static_cast<unsigned char>(aName[0])) && !IsCellRefLike(aName);
    for (const char c : aName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80)) plain = false;
    if (plain) return aName;
    std::string quoted = "'";
    for (const char c : aName) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// ---- globals ---------------------------------------------------------------------------------

void CheckBof(const Record& aRecord, std::uint16_t aExpectedType, const char* aWhat) {
    if (aRecord.id == rec::kBofBiff2 || aRecord.id == rec::kBofBiff3 || aRecord.id == rec::kBofBiff4)
        throw FileError("the workbook is in the format of an Excel version older than 97 (BIFF2 to BIFF4), which is not supported");
    if (aRecord.id != rec::kBof) Damaged(std::string(aWhat) + " does not begin with a BOF record");
    RecordCursor cursor(aRecord);
    const std::uint16_t version = cursor.U16();
    const std::uint16_t type = cursor.U16();
    if (version == rec::kBiff5Version)
        throw FileError("the workbook is in the Excel 5.0/95 format (BIFF5), which is not supported");
    if (version != rec::kBiff8Version)
        throw FileError("the workbook has the unknown BIFF version " + std::to_string(version) + ", not Excel 97-2003 (BIFF8)");
    if (type != aExpectedType) Damaged(std::string(aWhat) + " has the wrong substream type " + std::to_string(type));
}

void ReadFont(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    RawFont raw;
    raw.font.sizePoints = RowHeightFromFile(cursor.U16());
    const std::uint16_t options = cursor.U16();
    raw.font.italic = (options & 0x0002) != 0;
    raw.colourIndex = cursor.U16();
    raw.font.bold = cursor.U16() >= 700;
    cursor.Skip(6);
    raw.font.name = cursor.String(1);
    aGlobals.fonts.push_back(std::move(raw));
}

void ReadXf(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    RawXf xf;
    xf.font = cursor.U16();
    cursor.U16();
    xf.isStyle = (cursor.U16() & 0x0004) != 0;
    cursor.Skip(4 + 4);
    xf.pattern = static_cast<std::uint8_t>(cursor.U32() >> 26);
    xf.patternColour = cursor.U16() & 0x7F;
    aGlobals.xfs.push_back(xf);
}

void ReadPalette(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    const std::size_t count = std::min<std::size_t>(cursor.U16(), kPaletteSize);
    for (std::size_t i = 0; i < count; ++i) aGlobals.palette[i] = cursor.U32() & 0xFFFFFF;
}

void ReadBoundSheet(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    SheetEntry sheet;
    sheet.offset = cursor.U32();
    cursor.U8(); // visibility: hidden sheets are read as any other
    sheet.isWorksheet = cursor.U8() == 0;
    sheet.name = cursor.String(1);
    aGlobals.sheets.push_back(std::move(sheet));
}

void ReadSst(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    cursor.U32(); // total uses
    const std::uint32_t unique = cursor.U32();
    // Each string takes at least three bytes: a count that does not fit is a damaged table.
    if (unique > cursor.Remaining() / 3 + 1) Damaged("the shared string table claims more strings than it holds");
    aGlobals.strings.reserve(unique);
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::uint16_t count = cursor.U16();
        const std::uint8_t options = cursor.U8();
        if (const auto ascii = cursor.AsciiCharacters(count, options)) {
            aGlobals.strings.push_back(*ascii);
        } else {
            aGlobals.convertedStrings.push_back(cursor.Characters(count, options));
            aGlobals.strings.push_back(aGlobals.convertedStrings.back());
        }
    }
}

void ReadExternSheet(const Record& aRecord, Globals& aGlobals) {
    RecordCursor cursor(aRecord);
    const std::uint16_t count = cursor.U16();
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t supbook = cursor.U16();
        const std::uint16_t first = cursor.U16();
        aGlobals.externSheets.push_back({supbook, first, cursor.U16()});
    }
}

Globals ReadGlobals(std::string_view aStream) {
    Globals globals;
    RecordStream records(aStream, 0);
    Record record;
    if (!records.Next(record)) Damaged("the workbook stream is empty");
    CheckBof(record, rec::kBofGlobals, "the workbook stream");
    for (;;) {
        if (!records.Next(record)) Damaged("the workbook globals end without an EOF record");
        switch (record.id) {
        case rec::kEof: return globals;
        case kFilePass: throw FileError("the workbook is protected by a password, which is not supported");
        case rec::kFont: ReadFont(record, globals); break;
        case rec::kXf: ReadXf(record, globals); break;
        case rec::kPalette: ReadPalette(record, globals); break;
        case rec::kBoundSheet: ReadBoundSheet(record, globals); break;
        case rec::kSst: ReadSst(record, globals); break;
        case rec::kSupBook: {
            RecordCursor cursor(record);
            cursor.U16();
            const std::uint16_t kind = cursor.Remaining() == 2 ? cursor.U16() : 0;
            globals.supbookIsLocal.push_back(kind == 0x0401);
            globals.supbookIsAddIn.push_back(kind == 0x3A01);
            globals.externNames.emplace_back();
            break;
        }
        case rec::kExternName: {
            // Names of the SUPBOOK before; only their text matters here.
            if (globals.externNames.empty()) break;
            RecordCursor cursor(record);
            cursor.Skip(6);
            globals.externNames.back().push_back(cursor.String(1));
            break;
        }
        case rec::kExternSheet: ReadExternSheet(record, globals); break;
        default: break; // records that carry nothing the model keeps
        }
    }
}

// ---- formats ---------------------------------------------------------------------------------

// The model's fonts and formats: BIFF font 0 and the default cell format come first, then each
// cell format of the file in file order, with the fonts they use. A cell naming a style format
// (which well-formed files never do) gets a model format made for it when met.
class FormatMapping {
public:
    FormatMapping(const Globals& aGlobals, WorkbookData& aWorkbook) : FGlobals(aGlobals), FWorkbook(aWorkbook) {
        if (aGlobals.fonts.empty()) Damaged("the workbook defines no font");
        std::size_t defaultXf = 15;
        if (aGlobals.xfs.size() <= defaultXf) {
            // Too few formats for the usual layout: the first cell format is the default.
            const auto cellXf = std::find_if(aGlobals.xfs.begin(), aGlobals.xfs.end(), [](const RawXf& x) { return !x.isStyle; });
            defaultXf = static_cast<std::size_t>(cellXf - aGlobals.xfs.begin());
        }
        FWorkbook.fonts.assign(1, ResolvedFont(0));
        FFontMap[0] = 0;
        FWorkbook.formats.assign(1, defaultXf < aGlobals.xfs.size() ? Resolved(aGlobals.xfs[defaultXf]) : CellFormat{});
        FNumbers.assign(aGlobals.xfs.size(), kUnmapped);
        if (defaultXf < aGlobals.xfs.size()) FNumbers[defaultXf] = 0;
        for (std::size_t xf = 0; xf < aGlobals.xfs.size(); ++xf)
            if (!aGlobals.xfs[xf].isStyle && FNumbers[xf] == kUnmapped) FNumbers[xf] = Add(aGlobals.xfs[xf]);
    }

    std::uint32_t FormatOf(std::uint16_t aXf, const RecordCursor& aCursor) {
        if (aXf >= FNumbers.size()) {
            if (FGlobals.xfs.empty()) return 0; // a file without formats: everything is the default
            aCursor.Fail("names the cell format " + std::to_string(aXf) + ", which does not exist");
        }
        if (FNumbers[aXf] == kUnmapped) FNumbers[aXf] = Add(FGlobals.xfs[aXf]);
        return FNumbers[aXf];
    }

private:
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
    const Globals& FGlobals;
    WorkbookData& FWorkbook;
    std::vector<std::uint32_t> FNumbers; // model format by XF index
    std::map<std::size_t, std::uint32_t> FFontMap;

    std::uint32_t Add(const RawXf& aXf) {
        FWorkbook.formats.push_back(Resolved(aXf));
        return static_cast<std::uint32_t>(FWorkbook.formats.size() - 1);
    }

    Font ResolvedFont(std::size_t aRaw) const {
        Font font = FGlobals.fonts[aRaw].font;
        font.color = ColourOfIndex(FGlobals.palette, FGlobals.fonts[aRaw].colourIndex, true);
        return font;
    }

    std::uint32_t ModelFont(std::uint16_t aNumber) {
        const std::size_t raw = aNumber < 4 ? aNumber : aNumber - 1u; // font numbers skip 4
        if (aNumber == 4 || raw >= FGlobals.fonts.size()) Damaged("a cell format names the font " + std::to_string(aNumber) + ", which does not exist");
        const auto found = FFontMap.find(raw);
        if (found != FFontMap.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(FWorkbook.fonts.size());
        FWorkbook.fonts.push_back(ResolvedFont(raw));
        FFontMap[raw] = index;
        return index;
    }

    CellFormat Resolved(const RawXf& aXf) {
        CellFormat format;
        format.font = ModelFont(aXf.font);
        if (aXf.pattern != 0) {
            format.hasInterior = true;
            format.interiorColor = ColourOfIndex(FGlobals.palette, aXf.patternColour, false);
        }
        return format;
    }
};

// ---- sheets ------------------------------------------------------------------------------------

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

WorkbookData ReadWorkbook(std::string_view aStream) {
    const Globals globals = ReadGlobals(aStream);
    WorkbookData workbook;
    FormatMapping formats(globals, workbook);
    for (const SheetEntry& entry : globals.sheets) {
        if (!entry.isWorksheet) continue; // chart and macro sheets hold no cells the model keeps
        SheetData sheet;
        sheet.name = entry.name;
        workbook.sheets.push_back(std::move(sheet));
    }
    std::size_t index = 0;
    for (const SheetEntry& entry : globals.sheets) {
        if (!entry.isWorksheet) continue;
        SheetReader(aStream, globals, workbook.sheets[index++], formats).Read(entry.offset);
    }
    if (workbook.sheets.empty()) Damaged("the workbook holds no worksheet");
    return workbook;
}

} // namespace

WorkbookData ReadXls(std::string_view aBytes) {
    try {
        const xls::WorkbookStream stream = xls::OpenWorkbookStream(aBytes);
        return ReadWorkbook(stream.Bytes());
    } catch (const FileError&) {
        throw;
    } catch (const std::exception& e) {
        throw FileError(std::string("the file could not be read: ") + e.what());
    }
}

} // namespace wbs
