// Reading the workbook globals: one small function per record kind the model needs.

#include "Server/Xls/WorkbookGlobals.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CellStyleCodes.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/RecordIds.h"

#include <algorithm>
#include <cctype>

namespace wbs::xls {

void Damaged(const std::string& aDetail) { throw FileError("the file is damaged: " + aDetail); }

namespace {

constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::size_t kFuturePrefixLength = 6; // "_xlfn."

// The height is in twentieths of a point, so 200 gives 10 points. The colour stays a palette
// index, since the PALETTE record may come after the fonts.
void ReadFont(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    RawFont raw;
    // Kept within what the writer takes (FormatLimits.h): sizes clamped, an empty name repaired.
    raw.font.sizePoints = std::clamp(cursor.U16() / 20.0, kMinFontSize, kMaxFontSize);
    const std::uint16_t options = cursor.U16();
    raw.font.italic = (options & 0x0002) != 0;
    raw.colourIndex = cursor.U16();
    // Weights run on a scale where 400 is normal and 700 bold; a weight between them, such as 600,
    // is read as not bold.
    raw.font.bold = cursor.U16() >= 700;
    cursor.U16(); // super- or subscript
    raw.font.underline = UnderlineFrom(cursor.U8());
    cursor.Skip(3);
    raw.font.name = cursor.String(1);
    if (raw.font.name.empty())
        raw.font.name = kDefaultFontName;
    aGlobals.fonts.push_back(std::move(raw));
}

void ReadXf(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    RawXf xf;
    xf.font = cursor.U16();
    xf.numberFormat = cursor.U16();
    // This bit tells a style from a cell format: the writer's 0xFFF5 for a style has it set, its
    // 0x0001 for a cell format does not.
    xf.isStyle = (cursor.U16() & 0x0004) != 0;
    xf.alignment = cursor.U8();
    cursor.Skip(3);
    xf.borders = cursor.U32();
    xf.moreBorders = cursor.U32();
    // The fill pattern is the top six bits: 0x04000000 shifted down by 26 gives 1, a solid fill.
    xf.pattern = static_cast<std::uint8_t>(xf.moreBorders >> 26);
    // The low seven bits are the pattern's foreground colour index; the background index above
    // them is dropped.
    xf.patternColour = cursor.U16() & 0x7F;
    aGlobals.xfs.push_back(xf);
}

void ReadPalette(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    // The cap keeps a larger count from writing past the table. A smaller one leaves the default
    // colours in the remaining entries.
    const std::size_t count = std::min<std::size_t>(cursor.U16(), kPaletteSize);
    for (std::size_t i = 0; i < count; ++i)
        aGlobals.palette[i] = cursor.U32() & 0xFFFFFF;
}

void ReadBoundSheet(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    SheetEntry sheet;
    sheet.offset = cursor.U32();
    sheet.hidden = (cursor.U8() & 0x03) != 0; // hidden, or very hidden
    const std::uint8_t type = cursor.U8();
    sheet.isWorksheet = type == 0;
    // Chart and macro sheets are noted as dropped content, so the workbook can report what was
    // left out.
    if (type == 0x02)
        aGlobals.dropped.Add(DroppedKind::Charts);
    else if (type == 0x01 || type == 0x06)
        aGlobals.dropped.Add(DroppedKind::Macros);
    sheet.name = cursor.String(1);
    // Sheets of every type are listed, because EXTERNSHEET entries name sheets by their position
    // here; leaving one out would shift the references to those after it.
    aGlobals.sheets.push_back(std::move(sheet));
}

void ReadFormat(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    // A later record with the same number replaces the earlier text.
    const std::uint16_t number = cursor.U16();
    aGlobals.numberFormats[number] = cursor.String(2);
}

void ReadSst(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    cursor.U32(); // total uses
    const std::uint32_t unique = cursor.U32();
    // Each string takes at least three bytes: a count that does not fit is a damaged table.
    if (unique > cursor.Remaining() / 3 + 1)
        Damaged("the shared string table claims more strings than it holds");
    // Reserving comes after the check above, so a false count cannot ask for memory out of
    // proportion to the record.
    aGlobals.strings.Reserve(unique, cursor.Remaining());
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::uint16_t count = cursor.U16();
        const std::uint8_t options = cursor.U8();
        // The fallback reads the same characters again with the same count and options, so it
        // relies on this attempt leaving the cursor in place when it gives nothing.
        if (const auto ascii = cursor.AsciiCharacters(count, options))
            aGlobals.strings.Append(*ascii);
        else
            aGlobals.strings.Append(cursor.Characters(count, options));
    }
    // Noted now because the workbook read later moves the pool out of the globals.
    aGlobals.sharedStringCount = aGlobals.strings.IdLimit();
}

void ReadExternSheet(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    const std::uint16_t count = cursor.U16();
    // Entries stay as raw numbers here; ResolveFormulaLinks turns them into names once the sheet
    // names are repaired.
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t supbook = cursor.U16();
        const std::uint16_t first = cursor.U16();
        aGlobals.externSheets.push_back({supbook, first, cursor.U16()});
    }
}

// A NAME record: a function's name (newer functions under "_xlfn.", other programs' add-in
// functions), a name without a definition, or a defined name the model does not keep.
void ReadName(const Record& aRecord, Globals& aGlobals)
{
    RecordCursor cursor(aRecord);
    const std::uint16_t flags = cursor.U16();
    cursor.U8(); // keyboard shortcut
    // This counts characters, not bytes; the options byte before the characters tells how they are
    // stored.
    const std::uint8_t length = cursor.U8();
    const std::uint16_t definitionLength = cursor.U16();
    cursor.Skip(2);                           // a sheet index no reader uses
    const std::uint16_t sheet = cursor.U16(); // 1-based; 0 for a name of the whole workbook
    cursor.Skip(4);                           // the lengths of four texts
    FileName name;
    constexpr std::uint16_t kFunction = 0x0002;
    constexpr std::uint16_t kBuiltIn = 0x0020;
    // A built-in name is stored as a code, passed over here with its options byte. The name stays
    // empty, and the tests below then class it as neither function, undefined nor user-defined.
    if (flags & kBuiltIn) {
        cursor.Skip(std::min<std::size_t>(cursor.Remaining(), 2)); // Print_Area and the like, by code
    } else {
        const std::uint8_t options = cursor.U8();
        name.name = cursor.Characters(length, options);
    }
    // A stated length beyond the record's end is cut to the bytes that remain.
    const std::string_view definition = cursor.Bytes(std::min<std::size_t>(definitionLength, cursor.Remaining()));
    // The size test comes first so that the comparison stays inside the name, and it asks for text
    // after the prefix: "_XLFN.IFERROR" matches, a bare "_xlfn." does not.
    const bool futureFunction =
        name.name.size() > kFuturePrefixLength &&
        std::equal(name.name.begin(), name.name.begin() + kFuturePrefixLength, "_xlfn.",
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    name.isFunction = !(flags & kBuiltIn) && ((flags & kFunction) || futureFunction);
    // Defined as nothing or as #NAME?: a name no one defined, as when it is typed in a formula.
    name.isUndefined = !(flags & kBuiltIn) && !name.isFunction &&
                       (definition.empty() || definition == std::string_view("\x1C\x1D", 2));
    // Its definition's tokens are kept until the links they use are read.
    NameRecord record;
    record.userDefined = !(flags & kBuiltIn) && !name.isFunction && !name.isUndefined && !name.name.empty();
    record.hidden = (flags & 0x0001) != 0;
    // A stored 3 becomes place 2 in the sheet list; for 0 the place is left unset, which means the
    // whole workbook.
    if (sheet != 0)
        record.sheetPlace = sheet - 1u;
    if (record.userDefined)
        record.definition = std::string(definition);
    // Both lists grow by one for each NAME record, even one of no use to the model, because
    // formulas refer to names by record number. Skipping one would make later numbers point to the
    // wrong name.
    aGlobals.nameRecords.push_back(std::move(record));
    aGlobals.links.names.push_back(std::move(name));
}

} // namespace

void CheckBof(const Record& aRecord, std::uint16_t aExpectedType, const char* aWhat)
{
    // Older formats are recognised before the general BOF test, so that such a file is reported as
    // unsupported rather than damaged. BIFF5 has the same record id as BIFF8 and is told apart by
    // the version field below.
    if (aRecord.id == rec::kBofBiff2 || aRecord.id == rec::kBofBiff3 || aRecord.id == rec::kBofBiff4)
        throw FileError(
            "the workbook is in the format of an Excel version older than 97 (BIFF2 to BIFF4), which is not supported");
    if (aRecord.id != rec::kBof)
        Damaged(std::string(aWhat) + " does not begin with a BOF record");
    RecordCursor cursor(aRecord);
    const std::uint16_t version = cursor.U16();
    const std::uint16_t type = cursor.U16();
    if (version == rec::kBiff5Version)
        throw FileError("the workbook is in the Excel 5.0/95 format (BIFF5), which is not supported");
    if (version != rec::kBiff8Version)
        throw FileError("the workbook has the unknown BIFF version " + std::to_string(version) +
                        ", not Excel 97-2003 (BIFF8)");
    if (type != aExpectedType)
        Damaged(std::string(aWhat) + " has the wrong substream type " + std::to_string(type));
}

// Each EXTERNSHEET entry adds one element to each of three parallel lists, empty or false where
// nothing applies, so that an entry's number in a formula indexes them all. The lists are appended
// to, so a second call on the same globals would double them.
void ResolveFormulaLinks(Globals& aGlobals)
{
    FileLinks& links = aGlobals.links;
    for (const Globals::Xti& xti : aGlobals.externSheets) {
        std::vector<std::string> sheets;
        const bool local = xti.supbook < aGlobals.supbookIsLocal.size() && aGlobals.supbookIsLocal[xti.supbook];
        // An index past the list, or one of a chart or macro sheet, fails this test, and the range
        // is then left empty.
        const auto worksheet = [&](std::uint16_t aSheet) {
            return aSheet < aGlobals.sheets.size() && aGlobals.sheets[aSheet].isWorksheet;
        };
        if (local && worksheet(xti.first) && worksheet(xti.last)) {
            // Ranges are put in sheet order whichever end the file gives first: 2 to 0 yields the
            // names of sheets 0 and 2. A range of one sheet yields a single name.
            sheets.push_back(aGlobals.sheets[std::min(xti.first, xti.last)].name);
            if (xti.first != xti.last)
                sheets.push_back(aGlobals.sheets[std::max(xti.first, xti.last)].name);
        }
        links.sheetRanges.push_back(std::move(sheets));
        links.deletedSheets.push_back(local && xti.first == FormulaLinks::kDeletedSheet &&
                                      xti.last == FormulaLinks::kDeletedSheet);
        // The bounds test covers externNames too, since each SUPBOOK record adds one element to
        // both lists.
        const bool addIn = xti.supbook < aGlobals.supbookIsAddIn.size() && aGlobals.supbookIsAddIn[xti.supbook];
        links.addInNames.push_back(addIn ? aGlobals.externNames[xti.supbook] : std::vector<std::string>());
    }
    ResolveNameScopes(aGlobals.nameRecords, aGlobals.sheets, links);
}

Globals ReadGlobals(std::string_view aStream)
{
    Globals globals;
    RecordStream records(aStream, 0);
    Record record;
    if (!records.Next(record))
        Damaged("the workbook stream is empty");
    CheckBof(record, rec::kBofGlobals, "the workbook stream");
    // The EOF record is the one normal way out; a stream that stops before it counts as damaged.
    for (;;) {
        if (!records.Next(record))
            Damaged("the workbook globals end without an EOF record");
        switch (record.id) {
        case rec::kEof: return globals;
        // The records after this one are encrypted, so reading stops here instead of taking them
        // for plain data.
        case kFilePass: throw FileError("the workbook is protected by a password, which is not supported");
        case rec::kFont: ReadFont(record, globals); break;
        case rec::kXf: ReadXf(record, globals); break;
        case rec::kFormat: ReadFormat(record, globals); break;
        case rec::kPalette: ReadPalette(record, globals); break;
        case rec::kBoundSheet: ReadBoundSheet(record, globals); break;
        case rec::kSst: ReadSst(record, globals); break;
        case rec::kDateMode: globals.date1904 = RecordCursor(record).U16() == 1; break;
        case rec::kSupBook: {
            RecordCursor cursor(record);
            cursor.U16();
            // A marker is present when exactly two bytes follow the sheet count: 0x0401 for this
            // workbook's own sheets, 0x3A01 for add-in functions. Other records get kind 0 but
            // still take a place in the three lists, because EXTERNSHEET entries refer to SUPBOOK
            // records by position.
            const std::uint16_t kind = cursor.Remaining() == 2 ? cursor.U16() : 0;
            globals.supbookIsLocal.push_back(kind == 0x0401);
            globals.supbookIsAddIn.push_back(kind == 0x3A01);
            globals.externNames.emplace_back();
            break;
        }
        case rec::kExternName: {
            // Names of the SUPBOOK before; only their text matters here.
            if (globals.externNames.empty())
                break;
            RecordCursor cursor(record);
            // Six bytes of options and reserved fields stand before the name, the same six the
            // writer fills with zeros.
            cursor.Skip(6);
            globals.externNames.back().push_back(cursor.String(1));
            break;
        }
        case rec::kExternSheet: ReadExternSheet(record, globals); break;
        case rec::kName: ReadName(record, globals); break;
        default: break; // records that carry nothing the model keeps
        }
    }
}

} // namespace wbs::xls
