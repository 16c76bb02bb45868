// Reading a worksheet substream into the workbook's cell store. Cell records come in order of rows,
// which the store appends at the end of each column; single records without continuation take a
// short path, everything else goes through the general record reader. A LABELSST cell refers to
// the shared string by its index in the workbook's text pool, which holds the file's string table
// index for index: a text many cells show stays one copy.

#include "Server/Xls/SheetReader.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CellEncodings.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/SheetFormulas.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace wbs::xls {
namespace {

// Merged areas kept per sheet: bounds what a file can make the reader hold.
constexpr std::size_t kMaxMergedAreas = 65536;

constexpr std::uint16_t kExpToken = 0x01;

class SheetReader {
public:
    SheetReader(std::string_view aStream, const Globals& aGlobals, WorkbookData& aWorkbook, std::uint32_t aSheet,
                FormatMapping& aFormats)
        : mStream(aStream), mGlobals(aGlobals), mWorkbook(aWorkbook), mSheetIndex(aSheet),
          mSheet(aWorkbook.sheets.at(aSheet)), mFormats(aFormats), mFormulas(FormulaContext(aGlobals.links, aSheet))
    {}

    void Read(std::uint32_t aOffset)
    {
        if (aOffset >= mStream.size())
            Damaged("the sheet " + mSheet.name + " begins beyond the end of the workbook stream");
        RecordStream first(mStream, aOffset);
        Record record;
        if (!first.Next(record))
            Damaged("the sheet " + mSheet.name + " is missing");
        CheckBof(record, rec::kBofWorksheet, ("the sheet " + mSheet.name).c_str());
        std::size_t position = first.Position();
        for (;;) {
            // Most records are single cells without continuation: they take the short way.
            if (const std::size_t next = SimpleCell(position)) {
                position = next;
                continue;
            }
            RecordStream records(mStream, position);
            if (!records.Next(record))
                Damaged("the sheet " + mSheet.name + " ends without an EOF record");
            if (record.id == rec::kEof)
                break;
            if (record.id == rec::kBof)
                SkipSubstream(records, record);
            else
                Dispatch(record);
            position = records.Position();
        }
        ResolveSharedFormulas();
    }

private:
    // How the sheet's tokens are read: the names they call are those this sheet's formulas can.
    static ReadContext FormulaContext(const FileLinks& aLinks, std::uint32_t aSheet)
    {
        ReadContext context;
        context.links = &aLinks;
        context.formulaSheet = aSheet;
        return context;
    }

    // A formula cell whose text is not known at its record: part of a shared formula (owner: the
    // cell that holds the tokens) or tokens not decoded here (no owner).
    struct Undecided {
        CellAddress cell;
        std::optional<CellAddress> owner;
    };

    std::string_view mStream;
    Record mSimple; // the record SimpleCell reads, kept to reuse its storage
    const Globals& mGlobals;
    WorkbookData& mWorkbook;
    std::uint32_t mSheetIndex;
    SheetData& mSheet;
    FormatMapping& mFormats;
    std::optional<CellAddress> mPendingString; // a formula whose text result follows in STRING
    std::vector<Undecided> mUndecided;         // in file order
    SheetFormulas mFormulas;
    std::optional<std::uint16_t> mNoteObject;        // the comment box whose text comes next
    std::map<std::uint16_t, std::string> mNoteTexts; // comment texts by their box's object id

    // Embedded substreams (charts on the sheet) have their own BOF ... EOF.
    void SkipSubstream(RecordStream& aRecords, Record& aRecord)
    {
        mWorkbook.dropped.Add(DroppedKind::Charts);
        int depth = 1;
        while (depth > 0) {
            if (!aRecords.Next(aRecord))
                Damaged("an embedded object of sheet " + mSheet.name + " has no end");
            if (aRecord.id == rec::kBof)
                ++depth;
            else if (aRecord.id == rec::kEof)
                --depth;
        }
    }

    // A NUMBER, RK, LABELSST or BLANK record at aPosition, not continued, read straight from the
    // stream; the position after it, or 0 for any other record (read the general way).
    std::size_t SimpleCell(std::size_t aPosition)
    {
        if (mStream.size() - aPosition < 4 + 6)
            return 0;
        const std::uint16_t id = GetU16(mStream, aPosition);
        const std::size_t length = GetU16(mStream, aPosition + 2);
        const std::size_t next = aPosition + 4 + length;
        const std::size_t needed = id == rec::kNumber                       ? 14
                                   : id == rec::kRk || id == rec::kLabelSst ? 10
                                   : id == rec::kBlank                      ? 6
                                                                            : 0;
        if (needed == 0 || length < needed || next > mStream.size())
            return 0;
        if (mStream.size() - next >= 2 && GetU16(mStream, next) == rec::kContinue)
            return 0;
        const std::string_view body = mStream.substr(aPosition + 4, length);
        mSimple.id = id;
        mSimple.offset = aPosition;
        mSimple.segments.assign(1, body);
        const RecordCursor cursor(mSimple); // for messages only: the fields are read directly
        const CellAddress address = Checked(cursor, GetU16(body, 0), GetU16(body, 2));
        const std::uint32_t format = mFormats.FormatOf(GetU16(body, 4), cursor);
        if (id == rec::kNumber)
            Put(address, StoredCell::Number(GetF64(body, 6), format));
        else if (id == rec::kRk)
            Put(address, StoredCell::Number(RkValue(GetU32(body, 6)), format));
        else if (id == rec::kLabelSst)
            Put(address, StoredCell::Text(SharedString(GetU32(body, 6), cursor), format));
        else
            Put(address, StoredCell::Blank(format));
        return next;
    }

    CellAddress Checked(const RecordCursor& aCursor, std::uint16_t aRow, std::uint16_t aColumn) const
    {
        if (aColumn >= kMaxColumns)
            aCursor.Fail("places a cell in column " + std::to_string(aColumn + 1) + ", beyond 256 columns");
        return CellAddress{aRow, aColumn};
    }

    // A repeated cell replaces the first.
    void Put(CellAddress anAddress, const StoredCell& aCell) { mWorkbook.Put(mSheetIndex, anAddress, aCell); }

    TextId SharedString(std::uint32_t anIndex, const RecordCursor& aCursor) const
    {
        // The pool holds the table index for index, each text held until the workbook is read.
        if (anIndex >= mGlobals.sharedStringCount)
            aCursor.Fail("names the shared string " + std::to_string(anIndex) + ", which does not exist");
        return anIndex;
    }

    // The address and format of a cell record's common header.
    std::pair<CellAddress, std::uint32_t> Header(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        const CellAddress address = Checked(aCursor, row, aCursor.U16());
        return {address, mFormats.FormatOf(aCursor.U16(), aCursor)};
    }

    // A value given as such: the texts of LABEL records and the results of formulas kept as values.
    void PutConstant(CellAddress anAddress, const CellValue& aValue, std::uint32_t aFormat)
    {
        if (std::holds_alternative<std::monostate>(aValue))
            Put(anAddress, StoredCell::Blank(aFormat));
        else
            mWorkbook.SetCell(mSheetIndex, anAddress, Cell{aValue, {}, aFormat});
    }

    void Dispatch(const Record& aRecord)
    {
        RecordCursor cursor(aRecord);
        switch (aRecord.id) {
        case rec::kNumber: {
            const auto [address, format] = Header(cursor);
            Put(address, StoredCell::Number(cursor.F64(), format));
            break;
        }
        case rec::kRk: {
            const auto [address, format] = Header(cursor);
            Put(address, StoredCell::Number(RkValue(cursor.U32()), format));
            break;
        }
        case rec::kMulRk: ReadMulRk(cursor); break;
        case rec::kLabelSst: {
            const auto [address, format] = Header(cursor);
            Put(address, StoredCell::Text(SharedString(cursor.U32(), cursor), format));
            break;
        }
        case rec::kLabel:
        case rec::kRString: { // a text with formatting runs after it, which are not kept
            const auto [address, format] = Header(cursor);
            PutConstant(address, cursor.String(2), format);
            break;
        }
        case rec::kObj: ReadObject(cursor); break;
        case rec::kTxo: ReadTextObject(cursor); break;
        case rec::kNote: ReadNote(cursor); break;
        case rec::kCondFmt:
        case rec::kCf: mWorkbook.dropped.Add(DroppedKind::ConditionalFormats); break;
        case rec::kDval:
        case rec::kDv: mWorkbook.dropped.Add(DroppedKind::DataValidation); break;
        case rec::kSxView: mWorkbook.dropped.Add(DroppedKind::PivotTables); break;
        case rec::kBlank: {
            const auto [address, format] = Header(cursor);
            Put(address, StoredCell::Blank(format));
            break;
        }
        case rec::kMulBlank: ReadMulBlank(cursor); break;
        case rec::kBoolErr: {
            const auto [address, format] = Header(cursor);
            const std::uint8_t value = cursor.U8();
            if (cursor.U8())
                Put(address, StoredCell::Error(ErrorValue(value), format));
            else
                Put(address, StoredCell::Boolean(value != 0, format));
            break;
        }
        case rec::kFormula: ReadFormula(cursor); break;
        case rec::kString:
            if (mPendingString)
                SetPendingString(*mPendingString, cursor.String(2));
            mPendingString.reset();
            break;
        case rec::kShrFmla: ReadSharedFormula(cursor); break;
        case rec::kColInfo: ReadColInfo(cursor); break;
        case rec::kMergedCells: ReadMergedCells(cursor); break;
        case rec::kRow: ReadRow(cursor); break;
        default: break;
        }
    }

    // A drawing object: a comment's box, whose text follows in TXO, or content the workbook drops.
    void ReadObject(RecordCursor& aCursor)
    {
        mNoteObject.reset();
        if (aCursor.Remaining() < 8 || aCursor.U16() != 0x0015)
            return; // the common object data comes first
        aCursor.U16();
        const std::uint16_t kind = aCursor.U16();
        const std::uint16_t id = aCursor.U16();
        if (kind == 0x19)
            mNoteObject = id;
        else if (kind == 0x05)
            mWorkbook.dropped.Add(DroppedKind::Charts);
        else if (kind == 0x08)
            mWorkbook.dropped.Add(DroppedKind::Images);
    }

    // The text of the comment box just described: its characters start the first CONTINUE.
    void ReadTextObject(RecordCursor& aCursor)
    {
        if (!mNoteObject || aCursor.Remaining() < 18)
            return;
        aCursor.Skip(10);
        const std::uint16_t count = aCursor.U16();
        aCursor.Skip(6);
        std::string text;
        if (count > 0 && aCursor.Remaining() > 0) {
            const std::uint8_t options = aCursor.U8();
            text = aCursor.Characters(std::min<std::size_t>(count, aCursor.Remaining()), options);
        }
        mNoteTexts[*mNoteObject] = std::move(text);
        mNoteObject.reset();
    }

    // The comment itself, at the end of the sheet, naming its box.
    void ReadNote(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t column = aCursor.U16();
        const bool shown = (aCursor.U16() & 0x0002) != 0;
        const std::uint16_t object = aCursor.U16();
        // Some writers end the record before the author.
        std::string author = aCursor.Remaining() >= 3 ? aCursor.String(2) : std::string();
        const auto text = mNoteTexts.find(object);
        if (text != mNoteTexts.end() && column < kMaxColumns)
            mSheet.comments[CellAddress{row, column}] = CellComment{text->second, std::move(author), shown};
    }

    void ReadMulRk(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t first = aCursor.U16();
        if (aCursor.Remaining() < 2 || (aCursor.Remaining() - 2) % 6 != 0)
            aCursor.Fail("has a length that fits no list of numbers");
        const std::size_t count = (aCursor.Remaining() - 2) / 6;
        for (std::size_t i = 0; i < count; ++i) {
            const CellAddress address = Checked(aCursor, row, static_cast<std::uint16_t>(first + i));
            const std::uint32_t format = mFormats.FormatOf(aCursor.U16(), aCursor);
            Put(address, StoredCell::Number(RkValue(aCursor.U32()), format));
        }
    }

    void ReadMulBlank(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        const std::uint16_t first = aCursor.U16();
        if (aCursor.Remaining() < 2 || (aCursor.Remaining() - 2) % 2 != 0)
            aCursor.Fail("has a length that fits no list of blanks");
        const std::size_t count = (aCursor.Remaining() - 2) / 2;
        for (std::size_t i = 0; i < count; ++i) {
            const CellAddress address = Checked(aCursor, row, static_cast<std::uint16_t>(first + i));
            Put(address, StoredCell::Blank(mFormats.FormatOf(aCursor.U16(), aCursor)));
        }
    }

    // The formula goes into the table with its cached result at once; its text follows from its
    // tokens, or from a shared formula once the sheet is read.
    void ReadFormula(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        const CellAddress address = Checked(aCursor, row, aCursor.U16());
        const std::uint32_t format = mFormats.FormatOf(aCursor.U16(), aCursor);
        const std::string_view result = aCursor.Bytes(8);
        mPendingString.reset();
        CellValue cached;
        bool noResult = false;
        if (GetU16(result, 6) != 0xFFFF) {
            cached = GetF64(result, 0);
        } else {
            switch (GetU8(result, 0)) {
            case 0:
                cached = std::string();
                mPendingString = address;
                break;
            case 1: cached = GetU8(result, 2) != 0; break;
            case 2: cached = ErrorValue(GetU8(result, 2)); break;
            case 3: // an empty text, or no result at all (as python3-xlwt writes every formula)
                cached = std::string();
                noResult = true;
                break;
            default: aCursor.Fail("holds a formula result of unknown type");
            }
        }
        aCursor.Skip(2 + 4);
        const std::uint16_t length = aCursor.U16();
        const std::string_view tokens = aCursor.Bytes(std::min<std::size_t>(length, aCursor.Remaining()));
        if (tokens.size() < length)
            aCursor.Fail("is shorter than its formula");
        const std::string_view extra = aCursor.Bytes(aCursor.Remaining()); // the array constants' values
        StoredFormula stored{0, {}, {}, nullptr, std::move(cached)};
        stored.needsCalculation = noResult;
        const FormulaId formula = mWorkbook.PutFormula(mSheetIndex, address, std::move(stored), format);
        if (!tokens.empty() && tokens[0] == kExpToken && tokens.size() >= 5) {
            // Part of a shared formula (or an array formula) stored once for a range of cells.
            mUndecided.push_back(Undecided{address, CellAddress{GetU16(tokens, 1), GetU16(tokens, 3)}});
            return;
        }
        if (auto read = mFormulas.CellFormula(address, tokens, extra))
            SetFormula(mWorkbook.formulas[formula], std::move(*read));
        else
            mUndecided.push_back(Undecided{address, std::nullopt});
    }

    static void SetFormula(StoredFormula& aFormula, FileFormula aRead)
    {
        aFormula.text = std::move(aRead.text);
        aFormula.tree = std::move(aRead.tree);
    }

    // The formula at the address while its text is still to be decided, if any.
    StoredFormula* UndecidedFormula(CellAddress anAddress)
    {
        const StoredCell* stored = mSheet.cells.Find(anAddress);
        if (!stored || stored->kind != CellKind::Formula)
            return nullptr;
        StoredFormula& formula = mWorkbook.formulas[stored->FormulaIndex()];
        return formula.text.empty() ? &formula : nullptr;
    }

    void SetPendingString(CellAddress anAddress, std::string aText)
    {
        const StoredCell* stored = mSheet.cells.Find(anAddress);
        if (stored && stored->kind == CellKind::Formula)
            mWorkbook.formulas[stored->FormulaIndex()].result = std::move(aText);
    }

    void ReadSharedFormula(RecordCursor& aCursor)
    {
        const std::uint16_t firstRow = aCursor.U16();
        const std::uint16_t lastRow = aCursor.U16();
        const std::uint8_t firstColumn = aCursor.U8();
        const std::uint8_t lastColumn = aCursor.U8();
        aCursor.Skip(2);
        const std::uint16_t length = aCursor.U16();
        if (aCursor.Remaining() < length)
            aCursor.Fail("is shorter than its formula");
        const std::string_view tokens = aCursor.Bytes(length);
        mFormulas.AddShared(CellAddress{firstRow, firstColumn}, CellAddress{lastRow, lastColumn}, tokens,
                            aCursor.Bytes(aCursor.Remaining()));
    }

    // Cells of a shared formula take its tree moved to themselves; array formulas, tables
    // and tokens not decoded here keep only their values, and the workbook says so. Latest first: when a file repeats a
    // cell, its last record counts, and an earlier one finds the cell decided already.
    void ResolveSharedFormulas()
    {
        for (auto undecided = mUndecided.rbegin(); undecided != mUndecided.rend(); ++undecided) {
            StoredFormula* formula = UndecidedFormula(undecided->cell);
            if (!formula)
                continue;
            if (undecided->owner) {
                // The shared formula is read once, then moved to each of its cells.
                if (auto read = mFormulas.SharedFormulaAt(*undecided->owner, undecided->cell)) {
                    SetFormula(*formula, std::move(*read));
                    continue;
                }
            }
            const StoredCell* stored = mSheet.cells.Find(undecided->cell);
            mWorkbook.dropped.Add(DroppedKind::Biff8Formulas);
            PutConstant(undecided->cell, CellValue(formula->result), stored->format);
        }
    }

    void ReadColInfo(RecordCursor& aCursor)
    {
        const std::uint16_t first = aCursor.U16();
        const std::uint16_t last = aCursor.U16();
        const std::uint16_t width = aCursor.U16();
        aCursor.U16();
        const bool hidden = (aCursor.U16() & 0x0001) != 0;
        // A hidden column keeps its width for when it shows again.
        for (std::uint32_t column = first; column <= last && column < kMaxColumns; ++column) {
            mSheet.columnWidths[column] = ColumnWidthFromFile(width);
            if (hidden)
                mSheet.hiddenColumns.insert(column);
        }
    }

    void ReadMergedCells(RecordCursor& aCursor)
    {
        const std::uint16_t count = aCursor.U16();
        if (aCursor.Remaining() < std::size_t{count} * 8)
            aCursor.Fail("lists more merged areas than it holds");
        for (std::uint16_t index = 0; index < count; ++index) {
            CellArea area;
            area.firstRow = aCursor.U16();
            area.lastRow = aCursor.U16();
            area.firstColumn = aCursor.U16();
            area.lastColumn = aCursor.U16();
            // Areas outside the sheet, turned round or of one cell are left out.
            if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn || area.lastColumn >= kMaxColumns ||
                area.IsSingleCell())
                continue;
            if (mSheet.mergedAreas.size() < kMaxMergedAreas)
                mSheet.mergedAreas.push_back(area);
        }
    }

    void ReadRow(RecordCursor& aCursor)
    {
        const std::uint16_t row = aCursor.U16();
        aCursor.Skip(4);
        const std::uint16_t height = aCursor.U16() & 0x7FFF;
        aCursor.Skip(4);
        const std::uint32_t flags = aCursor.U32();
        if (flags & 0x0040)
            mSheet.rowHeights[row] = RowHeightFromFile(height);
        if (flags & 0x0020)
            mSheet.hiddenRows.insert(row); // a hidden row keeps its height
    }
};

} // namespace

void ReadSheet(std::string_view aStream, std::uint32_t aOffset, const Globals& aGlobals, FormatMapping& aFormats,
               WorkbookData& aWorkbook, std::uint32_t aSheet)
{
    SheetReader(aStream, aGlobals, aWorkbook, aSheet, aFormats).Read(aOffset);
}

} // namespace wbs::xls
