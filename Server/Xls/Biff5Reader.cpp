/*
 * Turns the workbook stream of an Excel 5.0/95 file into a WorkbookData. The globals come first
 * and fill fonts, formats, sheet entries, code page and links; then the model's sheets are
 * created, the names defined, and each worksheet's own run of records read from the offset its
 * entry gave. Formulas are decoded from tokens as they are met, except cells of shared formulas,
 * which wait until their sheet ends. What cannot be decoded keeps the result cached in the file
 * and is noted in the workbook's dropped content, while structural damage ends the read with a
 * FileError.
 */
#include "Server/Xls/Biff5Reader.h"

#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Xls/FormulaTokens.h"

#include "Server/Xls/Biff5Links.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CellEncodings.h"
#include "Server/Xls/CodePage.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/FormatMapping.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"
#include "Server/Xls/SheetFormulas.h"
#include "Server/Xls/SheetNames.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace wbs::xls {
namespace {

constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kTable = 0x0236;
constexpr std::uint8_t kExpToken = 0x01; // the cell is part of the shared or array formula at a cell

// A formula cell whose formula is another's, decided once the sheet is read.
struct Undecided {
    CellAddress address;
    CellAddress owner; // the first cell of the shared formula's range
};

// The most cells a BIFF5 workbook is read into: the store's 16 bytes a cell stay within 256 MiB,
// however many cells a file's MULBLANK records name in a few bytes each.
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 24;

// Being noreturn, it lets callers go on without an else branch after a failed check.
[[noreturn]] void Biff5Damaged(const std::string& aDetail)
{
    throw FileError("the Excel 5.0/95 workbook is damaged: " + aDetail);
}

// One object reads one stream once: Read appends to the members, so a second call would find the
// fonts, formats and sheets of the first still there. It keeps only a view of the stream, whose
// bytes must outlive it.
class Biff5Workbook {
public:
    explicit Biff5Workbook(std::string_view aStream) : mStream(aStream) {}

    // The order matters. Sheets must all exist before names and cells are read, because a formula
    // on the first sheet may point to the last one.
    WorkbookData Read()
    {
        ReadGlobals();
        WorkbookData workbook;
        FormatMapping formats(mGlobals, workbook);
        std::vector<std::string> names;
        for (const SheetEntry& entry : mGlobals.sheets)
            if (entry.isWorksheet)
                names.push_back(entry.name);
        const std::vector<std::string> repaired = RepairedSheetNames(names);
        std::size_t named = 0;
        // mSheetPlaces gets an entry for every sheet of the file, while the model holds worksheets
        // alone. With a worksheet, a chart and a worksheet, the places are 0, 1, 2 with an empty
        // name at 1, and the model's indices are 0 and 1. The counter named moves for worksheets
        // only, after both uses of the name.
        for (SheetEntry& entry : mGlobals.sheets) {
            mSheetPlaces.push_back(entry.isWorksheet ? repaired[named] : std::string());
            if (entry.isWorksheet)
                workbook.sheets[workbook.AddSheet(repaired[named++])].hidden = entry.hidden;
        }
        // Resolve gets the entries with their names as the file spells them, not the repaired
        // ones, since it compares them with the names in EXTERNSHEET records.
        mLinks.Resolve(mGlobals.sheets);
        mLinks.DefineNames(Context(std::nullopt), workbook);
        std::uint32_t index = 0;
        // index counts worksheets only, in the same order as the AddSheet calls above, so each
        // sheet's cells land in the model sheet made for it.
        for (const SheetEntry& entry : mGlobals.sheets)
            if (entry.isWorksheet)
                ReadSheet(entry.offset, formats, workbook, index++);
        if (workbook.sheets.empty())
            Biff5Damaged("it holds no worksheet");
        if (workbook.formats.size() > kMaxCellFormats)
            throw FileError("a workbook may hold at most 4000 cell formats");
        workbook.date1904 = mGlobals.date1904;
        // Charts and macro sheets were noted while the globals were read, before there was a
        // workbook to tell.
        for (const DroppedKind kind : mGlobals.dropped.Kinds())
            workbook.dropped.Add(kind);
        return workbook;
    }

private:
    // Reads a text that begins with its length in bytes, the length itself taking one or two
    // bytes. A length beyond the end of the record is cut to what is there, so such a text comes
    // out shorter instead of failing the read.
    std::string Text(RecordCursor& aCursor, int aCountBytes)
    {
        const std::size_t count = aCountBytes == 1 ? aCursor.U8() : aCursor.U16();
        const std::size_t available = std::min(count, aCursor.Remaining());
        return mCodePage->ToUtf8(aCursor.Bytes(available));
    }

    // Reads records up to the EOF that closes the globals. Fonts, cell formats and sheets are kept
    // in file order because other records refer to them by position.
    void ReadGlobals()
    {
        RecordStream records(mStream, 0);
        Record record;
        // This Next also consumes the BOF, so the loop below starts at the record after it.
        if (!records.Next(record) || !IsBiff5Stream(mStream))
            Biff5Damaged("the workbook stream does not begin with a BIFF5 BOF record");
        for (;;) {
            if (!records.Next(record))
                Biff5Damaged("the workbook globals end without an EOF record");
            RecordCursor cursor(record);
            switch (record.id) {
            case rec::kEof:
                if (mGlobals.fonts.empty())
                    Biff5Damaged("the workbook defines no font");
                return;
            case kFilePass: throw FileError("the workbook is protected by a password, which is not supported");
            // Texts read before this record were converted with the default code page; those after
            // it use this one.
            case rec::kCodePage: mCodePage = std::make_unique<CodePageText>(cursor.U16()); break;
            case rec::kDateMode: mGlobals.date1904 = cursor.U16() == 1; break;
            case rec::kFont: ReadFont(cursor); break;
            case rec::kFormat: {
                const std::uint16_t number = cursor.U16();
                mGlobals.numberFormats[number] = Text(cursor, 1);
                break;
            }
            case rec::kXf: ReadXf(cursor); break;
            case rec::kPalette: {
                // A count larger than the palette is cut, so the loop stays within the array. The
                // mask drops the fourth byte of each entry: the bytes FF 80 00 00 become
                // 0x000080FF, red in the lowest byte as the model has it.
                const std::size_t count = std::min<std::size_t>(cursor.U16(), kPaletteSize);
                for (std::size_t i = 0; i < count; ++i)
                    mGlobals.palette[i] = cursor.U32() & 0xFFFFFF;
                break;
            }
            case rec::kBoundSheet: ReadBoundSheet(cursor); break;
            case rec::kExternSheet: mLinks.ReadExternSheet(cursor, *mCodePage); break;
            case rec::kExternName: mLinks.ReadExternName(cursor, *mCodePage); break;
            case rec::kName: mLinks.ReadName(cursor, *mCodePage); break;
            case rec::kSst:
            case rec::kExtSst: Biff5Damaged("it claims Excel 5.0/95 and holds the shared strings of a later version");
            default: break;
            }
        }
    }

    void ReadFont(RecordCursor& aCursor)
    {
        RawFont raw;
        // The file gives the height in twentieths of a point: 200 is 10 points. Sizes outside the
        // allowed range are moved to its nearest end.
        raw.font.sizePoints = std::clamp(aCursor.U16() / 20.0, kMinFontSize, kMaxFontSize);
        raw.font.italic = (aCursor.U16() & 0x0002) != 0;
        raw.colourIndex = aCursor.U16();
        // Boldness is stored as a weight, and the model knows only bold or not, so 700 and above
        // count as bold.
        raw.font.bold = aCursor.U16() >= 700;
        aCursor.Skip(6);
        raw.font.name = Text(aCursor, 1);
        if (raw.font.name.empty())
            raw.font.name = kDefaultFontName;
        mGlobals.fonts.push_back(std::move(raw));
    }

    // BIFF5 cell formats: font, number format, type, alignment, then the fill in one 32-bit word.
    void ReadXf(RecordCursor& aCursor)
    {
        // The fields are read in record order, and the byte after the alignment is read only to
        // reach the fill. In the fill word the low 7 bits are the pattern's colour index and bits
        // 16 to 21 the pattern: 0x0001000A gives colour 10 and pattern 1.
        RawXf xf;
        xf.font = aCursor.U16();
        xf.numberFormat = aCursor.U16();
        xf.isStyle = (aCursor.U16() & 0x0004) != 0;
        xf.alignment = aCursor.U8();
        aCursor.U8();
        const std::uint32_t fill = aCursor.U32();
        xf.patternColour = fill & 0x7F;
        xf.pattern = static_cast<std::uint8_t>((fill >> 16) & 0x3F);
        mGlobals.xfs.push_back(xf);
    }

    void ReadBoundSheet(RecordCursor& aCursor)
    {
        SheetEntry sheet;
        sheet.offset = aCursor.U32();
        // Either of the two low bits hides the sheet; the model does not tell the degrees of
        // hiding apart.
        sheet.hidden = (aCursor.U8() & 0x03) != 0;
        const std::uint8_t type = aCursor.U8();
        sheet.isWorksheet = type == 0;
        if (type == 0x02)
            mGlobals.dropped.Add(DroppedKind::Charts);
        else if (type == 0x01 || type == 0x06)
            mGlobals.dropped.Add(DroppedKind::Macros);
        sheet.name = Text(aCursor, 1);
        // Sheets that are not worksheets are kept in the list too, since names and formulas may
        // refer to a sheet by its place in it.
        mGlobals.sheets.push_back(std::move(sheet));
    }

    // Only the column is tested: a 16-bit row cannot go past row 65,536. The message counts from
    // one, so index 256 is reported as column 257.
    CellAddress Checked(const RecordCursor& aCursor, std::uint16_t aRow, std::uint16_t aColumn) const
    {
        if (aColumn >= kMaxColumns)
            aCursor.Fail("places a cell in column " + std::to_string(aColumn + 1) + ", beyond 256 columns");
        return CellAddress{aRow, aColumn};
    }

    // Counts cell records over all sheets, not distinct cells, so a cell the file repeats counts
    // each time. The 16,777,216th still passes.
    void CountCell()
    {
        if (++mCells > kMaxCells)
            throw FileError("the Excel 5.0/95 workbook holds more cells than the server reads (16,777,216)");
    }

    // Reads one worksheet from its BOF to the matching EOF. Values are stored as their records
    // come; a formula's text result and the shared formulas need later records, so pendingString
    // and undecided carry them forward.
    void ReadSheet(std::uint32_t anOffset, FormatMapping& aFormats, WorkbookData& aWorkbook, std::uint32_t aSheet)
    {
        if (anOffset >= mStream.size())
            Biff5Damaged("a sheet begins beyond the end of the workbook stream");
        RecordStream records(mStream, anOffset);
        Record record;
        if (!records.Next(record) || record.id != rec::kBof)
            Biff5Damaged("a sheet does not begin with a BOF record");
        std::optional<CellAddress> pendingString;
        // The context given here points to mOutcome, so a failed shared formula reports its reason
        // in the same place as an ordinary one.
        SheetFormulas shared(Context(aSheet));
        std::vector<Undecided> undecided; // in file order
        int depth = 0; // charts and other objects embedded in the sheet have their own BOF ... EOF
        for (;;) {
            if (!records.Next(record))
                Biff5Damaged("a sheet ends without an EOF record");
            if (record.id == rec::kBof) {
                ++depth;
                aWorkbook.dropped.Add(DroppedKind::Charts);
                continue;
            }
            // At depth 0 this is the sheet's own end. Shared formulas are decided only now,
            // because a SHRFMLA record comes after the FORMULA record of its first cell.
            if (record.id == rec::kEof) {
                if (depth == 0)
                    return ResolveSharedFormulas(undecided, shared, aWorkbook, aSheet);
                --depth;
                continue;
            }
            if (depth > 0)
                continue;
            RecordCursor cursor(record);
            // Reads the row, column and format that begin most cell records. The row is taken in a
            // statement of its own because C++ does not fix the order in which arguments are
            // evaluated, and two reads in one call could swap row and column.
            const auto header = [&]() {
                const std::uint16_t row = cursor.U16();
                const CellAddress address = Checked(cursor, row, cursor.U16());
                return std::pair{address, aFormats.FormatOf(cursor.U16(), cursor)};
            };
            // The cell is counted before it is stored, so the limit stops the read before the
            // store grows further.
            const auto put = [&](CellAddress anAddress, const CellValue& aValue, std::uint32_t aFormat) {
                CountCell();
                PutValue(aWorkbook, aSheet, anAddress, aValue, aFormat);
            };
            // A formula's text result follows it, after the shared or array formula it may begin.
            if (record.id != rec::kString && record.id != rec::kShrFmla && record.id != rec::kArray &&
                record.id != kTable)
                pendingString.reset();
            switch (record.id) {
            case rec::kLabelSst:
                Biff5Damaged("it claims Excel 5.0/95 and holds the shared-string cells of a later version");
            case rec::kNumber: {
                const auto [address, format] = header();
                put(address, cursor.F64(), format);
                break;
            }
            case rec::kRk: {
                const auto [address, format] = header();
                put(address, RkValue(cursor.U32()), format);
                break;
            }
            case rec::kMulRk: {
                const std::uint16_t row = cursor.U16();
                const std::uint16_t first = cursor.U16();
                // Each cell takes 6 bytes, and the record ends with 2 bytes for the last column,
                // so 8 must remain for another cell. With three cells, 20 bytes remain at first,
                // then 14, 8 and 2, where the loop stops.
                for (std::size_t i = 0; cursor.Remaining() >= 8; ++i) {
                    const CellAddress address = Checked(cursor, row, static_cast<std::uint16_t>(first + i));
                    const std::uint32_t format = aFormats.FormatOf(cursor.U16(), cursor);
                    put(address, RkValue(cursor.U32()), format);
                }
                break;
            }
            case rec::kLabel:
            case rec::kRString: {
                const auto [address, format] = header();
                // Only the text is taken; whatever follows it in an RSTRING record is left unread.
                put(address, Text(cursor, 2), format);
                break;
            }
            case rec::kBlank: {
                const auto [address, format] = header();
                put(address, std::monostate{}, format);
                break;
            }
            case rec::kMulBlank: {
                const std::uint16_t row = cursor.U16();
                const std::uint16_t first = cursor.U16();
                // Like MULRK with 2 bytes a cell: 4 must remain, one format and the closing last
                // column. Only the FormatOf argument moves the cursor, so the order of evaluation
                // does not matter here.
                for (std::size_t i = 0; cursor.Remaining() >= 4; ++i)
                    put(Checked(cursor, row, static_cast<std::uint16_t>(first + i)), std::monostate{},
                        aFormats.FormatOf(cursor.U16(), cursor));
                break;
            }
            case rec::kBoolErr: {
                const auto [address, format] = header();
                // The value byte comes before the flag that says whether it is an error code or a
                // boolean, so it is read first and interpreted afterwards.
                const std::uint8_t value = cursor.U8();
                if (cursor.U8())
                    aWorkbook.Put(aSheet, address, StoredCell::Error(ErrorValue(value), format));
                else
                    aWorkbook.Put(aSheet, address, StoredCell::Boolean(value != 0, format));
                CountCell();
                break;
            }
            case rec::kFormula: {
                const auto [address, format] = header();
                const std::string_view result = cursor.Bytes(8);
                CellValue cached;
                // The 8 bytes are a double unless the top two are FFFF, a pattern no finite number
                // has. Then byte 0 gives the kind and byte 2 the value: 01 00 01 00 00 00 FF FF is
                // TRUE. For a kind other than 0, 1 and 2 the result stays empty.
                if (GetU16(result, 6) != 0xFFFF) {
                    cached = GetF64(result, 0);
                } else if (GetU8(result, 0) == 0) {
                    cached = std::string();
                    pendingString = address; // the text follows in a STRING record
                } else if (GetU8(result, 0) == 1) {
                    cached = GetU8(result, 2) != 0;
                } else if (GetU8(result, 0) == 2) {
                    cached = ErrorValue(GetU8(result, 2));
                }
                cursor.Skip(2 + 4);
                const std::uint16_t length = cursor.U16();
                // Tokens cut off by the end of the record come out shorter than length. The tests
                // below compare the two, so a partial formula is not decoded and its cell keeps
                // the cached result.
                const std::string_view tokens = cursor.Bytes(std::min<std::size_t>(length, cursor.Remaining()));
                const std::string_view extra = cursor.Bytes(cursor.Remaining());
                CountCell();
                // Cleared here as well as in FormulaOf, which is not called for cut-off tokens;
                // otherwise Undecoded would report the reason of an earlier formula.
                mOutcome = ReadOutcome{};
                // Such a cell is stored as a formula with an empty text, which
                // ResolveSharedFormulas takes as the sign that it is still to be decided.
                if (tokens.size() == length && tokens.size() >= 5 && tokens[0] == kExpToken) {
                    // Part of a shared formula (or an array formula), decided once the sheet is read.
                    aWorkbook.PutFormula(aSheet, address, StoredFormula{aSheet, address, {}, nullptr, std::move(cached)},
                                         format);
                    // The token is followed by the row and column of the owner, 2 bytes each: 01
                    // 04 00 02 00 names row 4, column 2, which is C5.
                    undecided.push_back(Undecided{address, CellAddress{GetU16(tokens, 1), GetU16(tokens, 3)}});
                } else if (auto formula = tokens.size() == length ? FormulaOf(tokens, extra, address, aSheet)
                                                                  : std::nullopt) {
                    aWorkbook.PutFormula(aSheet, address,
                                         StoredFormula{aSheet, address, std::move(formula->first),
                                                       std::move(formula->second), std::move(cached)},
                                         format);
                } else {
                    // Tokens not decoded here (other workbooks, array formulas ...): the cell
                    // keeps the result the file cached, and the workbook says so.
                    Undecoded(aWorkbook);
                    PutValue(aWorkbook, aSheet, address, cached, format);
                }
                break;
            }
            case rec::kShrFmla: {
                const std::uint16_t firstRow = cursor.U16();
                const std::uint16_t lastRow = cursor.U16();
                const std::uint8_t firstColumn = cursor.U8();
                const std::uint8_t lastColumn = cursor.U8();
                cursor.Skip(2);
                const std::uint16_t length = cursor.U16();
                const std::string_view tokens = cursor.Bytes(std::min<std::size_t>(length, cursor.Remaining()));
                // A formula cut off by the record's end is not added, so the cells that refer to
                // it fall back to their cached results.
                if (tokens.size() == length)
                    shared.AddShared(CellAddress{firstRow, firstColumn}, CellAddress{lastRow, lastColumn}, tokens,
                                     cursor.Bytes(cursor.Remaining()));
                break;
            }
            case rec::kString:
                if (pendingString) {
                    // The cell may be a formula, decoded or still undecided, whose result lies in
                    // the formula table, or a plain value if its tokens were not decoded. The
                    // first has its result filled in; the second is stored again with the text and
                    // the format it had.
                    const StoredCell* stored = aWorkbook.sheets[aSheet].cells.Find(*pendingString);
                    if (stored && stored->kind == CellKind::Formula)
                        aWorkbook.formulas[stored->FormulaIndex()].result = Text(cursor, 2);
                    else
                        put(*pendingString, Text(cursor, 2), stored ? stored->format : 0);
                }
                // A STRING serves one formula: a second one in a row finds no cell waiting and is
                // ignored.
                pendingString.reset();
                break;
            case rec::kColInfo: {
                const std::uint16_t first = cursor.U16();
                const std::uint16_t last = cursor.U16();
                const std::uint16_t width = cursor.U16();
                cursor.U16();
                const bool hidden = (cursor.U16() & 0x0001) != 0;
                // The last column may lie beyond the sheet, so both bounds are tested: 2 to 256
                // sets columns 2 to 255. A hidden column is given width 0 in place of its own
                // width.
                for (std::uint32_t column = first; column <= last && column < kMaxColumns; ++column)
                    aWorkbook.sheets[aSheet].columnWidths[column] = hidden ? 0.0 : ColumnWidthFromFile(width);
                break;
            }
            case rec::kRow: {
                const std::uint16_t row = cursor.U16();
                cursor.Skip(4);
                // The top bit is a flag and not part of the height, so it is masked off.
                const std::uint16_t height = cursor.U16() & 0x7FFF;
                cursor.Skip(4);
                const std::uint16_t flags = cursor.U16();
                // Hidden wins when both flags are set. A row with neither gets no entry, and its
                // height in the file is not taken over.
                if (flags & 0x0020)
                    aWorkbook.sheets[aSheet].rowHeights[row] = 0.0;
                else if (flags & 0x0040)
                    aWorkbook.sheets[aSheet].rowHeights[row] = RowHeightFromFile(height);
                break;
            }
            default: break;
            }
        }
    }

    static void PutValue(WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress anAddress,
                         const CellValue& aValue, std::uint32_t aFormat)
    {
        // Blanks can go straight to the store. Other values go through SetCell, which takes a text
        // itself, where Put would need the text to be in the pool already.
        if (std::holds_alternative<std::monostate>(aValue))
            aWorkbook.Put(aSheet, anAddress, StoredCell::Blank(aFormat));
        else
            aWorkbook.SetCell(aSheet, anAddress, Cell{aValue, {}, aFormat});
    }

    // A formula the last read did not decode: the workbook says why it keeps the cell's result.
    void Undecoded(WorkbookData& aWorkbook) const
    {
        // Reads mOutcome as the latest decoding left it, so it must be called before another
        // formula is read.
        aWorkbook.dropped.Add(mOutcome.otherWorkbook ? DroppedKind::Biff5ExternalFormulas : DroppedKind::Biff5Formulas);
    }

    // Cells of a shared formula take its tree moved to themselves; array formulas, tables and
    // tokens not decoded keep their values. Latest first: when a file repeats a cell, its last
    // record counts, and an earlier one finds the cell decided already.
    void ResolveSharedFormulas(const std::vector<Undecided>& anUndecided, SheetFormulas& aShared,
                               WorkbookData& aWorkbook, std::uint32_t aSheet)
    {
        for (auto cell = anUndecided.rbegin(); cell != anUndecided.rend(); ++cell) {
            // Looked up afresh for each entry, since storing a value below changes the cells. A
            // cell that is no longer a formula was overwritten by a later record, or turned into
            // its value in an earlier pass of this loop.
            const StoredCell* stored = aWorkbook.sheets[aSheet].cells.Find(cell->address);
            if (!stored || stored->kind != CellKind::Formula)
                continue;
            StoredFormula& formula = aWorkbook.formulas[stored->FormulaIndex()];
            // A text means the cell is settled: by a later entry for the same address, or by a
            // later FORMULA record with tokens of its own.
            if (!formula.text.empty())
                continue;
            mOutcome = ReadOutcome{};
            if (std::optional<FileFormula> read = aShared.SharedFormulaAt(cell->owner, cell->address)) {
                formula.text = std::move(read->text);
                formula.tree = std::move(read->tree);
                continue;
            }
            Undecoded(aWorkbook);
            // The result is copied first because storing the value releases this formula, and a
            // reference into it would not survive that. The cell was counted when its record was
            // read and is not counted again.
            PutValue(aWorkbook, aSheet, cell->address, CellValue(formula.result), stored->format);
        }
    }

    // How this file's tokens are read in a formula of aSheet (none: in a workbook name's definition).
    ReadContext Context(std::optional<std::uint32_t> aSheet)
    {
        // The context points into this object, so it must not outlive it. Names and cells are
        // decoded only after Read has filled mSheetPlaces and resolved mLinks.
        ReadContext context;
        context.biff5 = true;
        context.biff5Sheets = &mSheetPlaces;
        context.biff5Text = [this](std::string_view aBytes) { return mCodePage->ToUtf8(aBytes); };
        context.links = &mLinks.Links();
        context.formulaSheet = aSheet;
        context.outcome = &mOutcome;
        return context;
    }

    // A formula's text and tree from its BIFF5 tokens, or nothing when they are not decoded or
    // their text is longer than a typed formula's.
    std::optional<std::pair<std::string, std::shared_ptr<const formula::SyntaxTree>>>
    FormulaOf(std::string_view aTokens, std::string_view anExtra, CellAddress aCell, std::uint32_t aSheet)
    {
        ReadContext context = Context(aSheet);
        // The base cell is the formula's own, from which relative references are worked out.
        context.baseRow = aCell.row;
        context.baseColumn = aCell.column;
        mOutcome = ReadOutcome{};
        std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(aTokens, anExtra, context);
        if (!tree)
            return std::nullopt;
        std::string text = formula::WriteFormulaText(*tree);
        // The limit counts UTF-16 units and the text is UTF-8, so its size in bytes would be too
        // strict: an é takes two bytes but one unit. A text that is too long is treated like
        // tokens that were not decoded.
        if (formula::Utf16Length(text) > formula::kMaxFormulaLength)
            return std::nullopt;
        // The text has been written by now, so the tree can be moved out instead of copied.
        return std::pair{std::move(text), std::make_shared<const formula::SyntaxTree>(std::move(*tree))};
    }

    std::string_view mStream;
    std::vector<std::string> mSheetPlaces; // every sheet's name by its place, empty for those not kept
    Globals mGlobals;
    // Code page 1252 serves until a CODEPAGE record replaces it, so the pointer is not null even
    // in a file without one.
    std::unique_ptr<CodePageText> mCodePage = std::make_unique<CodePageText>(1252);
    Biff5Links mLinks;
    ReadOutcome mOutcome; // what stopped the latest formula's read
    std::uint64_t mCells = 0;
};

} // namespace

// Looks at the first record only: its id at byte 0, the version at 4 and the kind of substream at
// 6. The size is tested first because these reads need 8 bytes. A BOF that opens a sheet instead
// of the globals gives false.
bool IsBiff5Stream(std::string_view aStream)
{
    return aStream.size() >= 8 && GetU16(aStream, 0) == rec::kBof && GetU16(aStream, 4) == rec::kBiff5Version &&
           GetU16(aStream, 6) == rec::kBofGlobals;
}

// Each call makes a reader of its own, so nothing carries over from one file to the next.
WorkbookData ReadBiff5Workbook(std::string_view aStream) { return Biff5Workbook(aStream).Read(); }

} // namespace wbs::xls
