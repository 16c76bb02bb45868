// WriteXls: the workbook globals (fonts, palette, formats, sheet list, shared strings), then one
// substream per sheet (column widths, rows, cells). The streams are locals: a refusal anywhere
// leaves nothing behind.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CellStyleCodes.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/Dimensions.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/Palette.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/SharedStrings.h"
#include "Server/Xls/SheetNames.h"
#include "Server/Xls/SheetWriter.h"
#include "Server/Xls/Utf16.h"
#include "Server/Xls/WriterSupport.h"

#include "Server/Formula/Parser.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace wbs {
namespace {

using namespace xls;

void CheckSheetNames(const WorkbookData& aWorkbook)
{
    if (aWorkbook.sheets.empty())
        Refuse("a workbook needs at least one sheet");
    if (aWorkbook.sheets.size() > kMaxSheets)
        Refuse("a workbook may hold at most 65535 sheets");
    for (std::size_t i = 0; i < aWorkbook.sheets.size(); ++i) {
        const std::string& name = aWorkbook.sheets[i].name;
        if (const std::string refusal = SheetNameRefusal(name); !refusal.empty())
            Refuse(refusal);
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            if (SameSheetName(aWorkbook.sheets[earlier].name, name))
                Refuse("two sheets are named \"" + name + "\"");
    }
}

void CheckColour(std::uint32_t aColour, const std::string& aWhere)
{
    if (aColour > 0xFFFFFF)
        Refuse("the colour " + std::to_string(aColour) + " of " + aWhere + " is not an RGB colour");
}

void CheckFormatting(const WorkbookData& aWorkbook)
{
    if (aWorkbook.fonts.empty())
        Refuse("a workbook needs a default font");
    if (aWorkbook.formats.empty())
        Refuse("a workbook needs a default cell format");
    if (aWorkbook.formats.size() > kMaxCellFormats)
        Refuse("a workbook may hold at most 4000 cell formats");
    if (aWorkbook.fonts.size() > kMaxFonts)
        Refuse("a workbook may hold at most 65520 fonts");
    for (std::size_t i = 0; i < aWorkbook.fonts.size(); ++i) {
        const Font& font = aWorkbook.fonts[i];
        const std::string where = "font " + std::to_string(i) + " (" + font.name + ")";
        const auto name = Utf16OrRefuse(font.name, where);
        if (name.empty() || name.size() > kMaxFontNameLength)
            Refuse("the name of " + where + " must have 1 to 255 characters");
        if (!(font.sizePoints >= kMinFontSize && font.sizePoints <= kMaxFontSize))
            Refuse("the size of " + where + " must lie between 1 and 409 points");
        CheckColour(font.color, where);
    }
    for (std::size_t i = 0; i < aWorkbook.formats.size(); ++i) {
        const CellFormat& format = aWorkbook.formats[i];
        if (format.font >= aWorkbook.fonts.size())
            Refuse("cell format " + std::to_string(i) + " names a font that does not exist");
        if (format.hasInterior)
            CheckColour(format.interiorColor, "cell format " + std::to_string(i));
    }
}

std::vector<std::uint32_t> ColoursUsed(const WorkbookData& aWorkbook)
{
    std::vector<std::uint32_t> colours;
    for (const Font& font : aWorkbook.fonts)
        colours.push_back(font.color);
    for (const CellFormat& format : aWorkbook.formats) {
        if (format.hasInterior)
            colours.push_back(format.interiorColor);
        for (const BorderLine& line : format.borders)
            if (BorderStyleCode(line) != 0)
                colours.push_back(line.color);
    }
    return colours;
}

// BIFF font numbers skip 4, a gap kept from older versions of the format.
std::uint16_t FontNumber(std::size_t aFont) { return static_cast<std::uint16_t>(aFont < 4 ? aFont : aFont + 1); }

// aActive: the sheet shown when the file opens, which may not be a hidden one.
void WriteWindow1(RecordWriter& aWriter, std::uint16_t aActive)
{
    std::string body;
    for (const std::uint16_t v : {0x0000, 0x0000, 0x3FCF, 0x2A4E, 0x0038})
        PutU16(body, v);
    PutU16(body, aActive);
    for (const std::uint16_t v : {0x0000, 0x0001, 0x0258})
        PutU16(body, v);
    aWriter.Record(rec::kWindow1, body);
}

// The first sheet not hidden; a workbook must show one.
std::size_t ActiveSheet(const WorkbookData& aWorkbook)
{
    for (std::size_t i = 0; i < aWorkbook.sheets.size(); ++i)
        if (!aWorkbook.sheets[i].hidden)
            return i;
    Refuse("a workbook must keep at least one sheet visible");
}

void WriteFont(RecordWriter& aWriter, const Font& aFont, const WorkbookPalette& aPalette)
{
    std::string body;
    PutU16(body, RowHeightToFile(aFont.sizePoints)); // twips, as for rows
    PutU16(body, static_cast<std::uint16_t>((aFont.bold ? 0x0001 : 0) |
                                            (aFont.italic ? 0x0002 : 0))); // bold also as the old flag
    PutU16(body, aPalette.IndexOf(aFont.color));
    PutU16(body, aFont.bold ? 700 : 400);
    PutU16(body, 0); // no super- or subscript
    PutU8(body, UnderlineCode(aFont.underline));
    PutU8(body, 0); // font family unknown
    PutU8(body, 0); // character set: ANSI
    PutU8(body, 0);
    PutFileString(body, MakeFileString(*Utf8ToUtf16(aFont.name)), 1);
    aWriter.Record(rec::kFont, body);
}

// The numbers of the workbook's number formats: the built-in ones by theirs, the others from
// kFirstCustomFormat on, each written in a FORMAT record.
class NumberFormats {
public:
    explicit NumberFormats(const WorkbookData& aWorkbook)
    {
        for (const CellFormat& format : aWorkbook.formats) {
            if (mNumbers.contains(format.numberFormat))
                continue;
            if (const auto builtIn = BuiltInNumberFormatId(format.numberFormat)) {
                mNumbers[format.numberFormat] = static_cast<std::uint16_t>(*builtIn);
                continue;
            }
            if (Utf16OrRefuse(format.numberFormat, "the number format " + format.numberFormat).size() > 255)
                Refuse("the number format " + format.numberFormat.substr(0, 40) + "... is longer than 255 characters");
            mNumbers[format.numberFormat] = mNext;
            mCustom.emplace_back(mNext++, format.numberFormat);
        }
    }
    std::uint16_t NumberOf(const std::string& aFormat) const { return mNumbers.at(aFormat); }
    void Write(RecordWriter& aWriter) const
    {
        for (const auto& [number, format] : mCustom) {
            std::string body;
            PutU16(body, number);
            PutFileString(body, MakeFileString(*Utf8ToUtf16(format)), 2);
            aWriter.Record(rec::kFormat, body);
        }
    }

private:
    std::map<std::string, std::uint16_t> mNumbers;
    std::vector<std::pair<std::uint16_t, std::string>> mCustom;
    std::uint16_t mNext = kFirstCustomFormat;
};

void WriteXf(RecordWriter& aWriter, std::uint16_t aFont, bool aStyle, std::uint8_t aUsed, const CellFormat* aFill,
             const WorkbookPalette& aPalette, std::uint16_t aNumberFormat = 0)
{
    std::string body;
    PutU16(body, aFont);
    PutU16(body, aNumberFormat);
    PutU16(body, aStyle ? 0xFFF5 : 0x0001);            // locked; a style has no parent, a cell format has style 0
    PutU8(body, aFill ? AlignmentByte(*aFill) : 0x20); // a style: general, at the bottom
    PutU8(body, 0);                                    // no rotation
    PutU8(body, 0);
    PutU8(body, aUsed);
    std::uint32_t borders = 0;
    std::uint32_t moreBorders = 0;
    if (aFill) {
        const auto line = [&](BorderEdge anEdge) { return aFill->borders[static_cast<std::size_t>(anEdge)]; };
        const auto colour = [&](BorderEdge anEdge) -> std::uint32_t {
            return BorderStyleCode(line(anEdge)) == 0 ? 0u : aPalette.IndexOf(line(anEdge).color);
        };
        borders = std::uint32_t{BorderStyleCode(line(BorderEdge::Left))} |
                  (std::uint32_t{BorderStyleCode(line(BorderEdge::Right))} << 4) |
                  (std::uint32_t{BorderStyleCode(line(BorderEdge::Top))} << 8) |
                  (std::uint32_t{BorderStyleCode(line(BorderEdge::Bottom))} << 12) | (colour(BorderEdge::Left) << 16) |
                  (colour(BorderEdge::Right) << 23);
        moreBorders = colour(BorderEdge::Top) | (colour(BorderEdge::Bottom) << 7);
    }
    PutU32(body, borders);
    const bool solid = aFill && aFill->hasInterior;
    PutU32(body, moreBorders | (solid ? 0x04000000u : 0u)); // fill pattern 1 (solid) in the top six bits
    const std::uint16_t foreground = solid ? aPalette.IndexOf(aFill->interiorColor) : kSystemText;
    PutU16(body, static_cast<std::uint16_t>(foreground | (kSystemBackground << 7)));
    aWriter.Record(rec::kXf, body);
}

void WritePalette(RecordWriter& aWriter, const WorkbookPalette& aPalette)
{
    std::string body;
    PutU16(body, static_cast<std::uint16_t>(kPaletteSize));
    for (const std::uint32_t colour : aPalette.Entries())
        PutU32(body, colour); // R, G, B, 0: the model's byte order
    aWriter.Record(rec::kPalette, body);
}

// A defined name's NAME record content beside its name: the definition's tokens, the sheet of a
// local name, hidden or not.
struct NameDefinition {
    std::string tokens;
    std::optional<std::uint32_t> sheet;
    bool hidden = false;
};
// By the name in lower case and its sheet (none for the workbook's).
using NameDefinitions = std::map<std::pair<std::string, std::optional<std::uint32_t>>, NameDefinition>;

std::string LowerCase(std::string_view aText)
{
    std::string lower(aText);
    for (char& character : lower)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return lower;
}

// The workbook's defined names, numbered first so that formulas calling them find their records.
// One record per name and sheet: a sheet's own name and the workbook's of the same text each have
// theirs (of two of one scope, the one listed first is kept). A definition that cannot be encoded
// refuses the save, naming the name.
NameDefinitions DefineNames(const WorkbookData& aWorkbook, const WriteContext& aContext)
{
    NameDefinitions definitions;
    for (const DefinedName& name : aWorkbook.names) {
        const auto key = std::make_pair(LowerCase(name.name), name.sheet);
        if (definitions.contains(key))
            continue;
        aContext.links->Define(name.name, name.sheet);
        WriteContext scoped = aContext;
        scoped.sheet = name.sheet;
        std::string tokens;
        try {
            tokens = WriteFormulaTokens(formula::ParseFormula(name.formula, formula::ParseContext{aContext.sheetNames}),
                                        scoped)
                         .tokens;
        } catch (const std::exception& error) {
            Refuse("the defined name " + name.name + " (" + name.formula + ") cannot be saved: " + error.what());
        }
        // A definition of one reference takes it as a reference, as the application stores it.
        constexpr std::uint8_t kClassBits = 0x60;
        constexpr std::uint8_t kReferenceClass = 0x20;
        if (!tokens.empty()) {
            const auto token = static_cast<std::uint8_t>(tokens[0] & static_cast<char>(~kClassBits));
            const bool reference = token == 0x1A || token == 0x1B; // tRef3d, tArea3d
            const std::size_t size = token == 0x1A ? 7 : 11;
            if (reference && tokens.size() == size)
                tokens[0] = static_cast<char>(token | kReferenceClass);
        }
        definitions[key] = NameDefinition{std::move(tokens), name.sheet, name.hidden};
    }
    return definitions;
}

// What formulas point to: this workbook's sheets and the add-in functions (SUPBOOK, with the
// add-in names in EXTERNNAME), the sheet ranges (EXTERNSHEET), then the names (NAME).
void WriteFormulaLinks(RecordWriter& aWriter, const FormulaLinks& aLinks, std::size_t aSheetCount,
                       const NameDefinitions& aDefinitions)
{
    if (aLinks.SheetRanges().empty() && aLinks.Names().empty())
        return;
    std::string local;
    PutU16(local, static_cast<std::uint16_t>(aSheetCount));
    PutU16(local, 0x0401); // this workbook's own sheets
    aWriter.Record(rec::kSupBook, local);
    if (!aLinks.AddInNames().empty()) {
        aWriter.Record(rec::kSupBook, std::string("\x01\x00\x01\x3A", 4)); // the add-in functions
        for (const std::string& name : aLinks.AddInNames()) {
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
    PutU16(body, static_cast<std::uint16_t>(aLinks.SheetRanges().size()));
    for (const auto& [first, last] : aLinks.SheetRanges()) {
        PutU16(body, first == FormulaLinks::kAddInSheets ? 1 : 0); // which SUPBOOK above
        PutU16(body, first);
        PutU16(body, last);
    }
    aWriter.Record(rec::kExternSheet, body);
    for (const FormulaLinks::DefinedName& name : aLinks.Names()) {
        const std::u16string units = Utf16OrRefuse(name.name, "the name " + name.name);
        if (units.empty() || units.size() > 255)
            Refuse("the name " + name.name + " must have 1 to 255 characters");
        std::string record;
        // A function's name is hidden and stands for a function, as the application writes the
        // names of functions newer than the format; a defined name has its definition; any other
        // name is one without a definition.
        const auto defined =
            name.isFunction ? aDefinitions.end() : aDefinitions.find({LowerCase(name.name), name.sheet});
        const bool hasDefinition = defined != aDefinitions.end();
        const std::string definition = hasDefinition ? defined->second.tokens : std::string("\x1C\x1D", 2); // #NAME?
        if (definition.size() > 0xFFFF)
            Refuse("the definition of the name " + name.name + " is too long");
        PutU16(record, name.isFunction ? 0x000B : hasDefinition && defined->second.hidden ? 0x0001 : 0x0000);
        PutU8(record, 0); // no keyboard shortcut
        PutU8(record, static_cast<std::uint8_t>(units.size()));
        PutU16(record, static_cast<std::uint16_t>(definition.size()));
        PutU16(record, 0);
        // 0 for a name of the whole workbook, else its sheet's 1-based place.
        PutU16(record,
               hasDefinition && defined->second.sheet ? static_cast<std::uint16_t>(*defined->second.sheet + 1) : 0);
        PutU32(record, 0); // no menu, description, help or status texts
        std::string text;
        PutFileString(text, MakeFileString(units), 1);
        record.append(text, 1); // the characters with their flags; the count stands above
        record.append(definition);
        aWriter.Record(rec::kName, record);
    }
}

} // namespace

std::string WriteXls(const WorkbookData& aWorkbook)
{
    CheckSheetNames(aWorkbook);
    CheckFormatting(aWorkbook);

    std::vector<std::string> sheetNames;
    std::size_t cellCount = 0;
    for (const SheetData& sheet : aWorkbook.sheets) {
        sheetNames.push_back(sheet.name);
        cellCount += sheet.cells.Count();
    }
    FormulaLinks links;
    const WriteContext context{&sheetNames, &links, std::nullopt};
    const NameDefinitions names = DefineNames(aWorkbook, context);
    SharedStrings strings(aWorkbook.texts);
    const CommentDrawings drawings(aWorkbook);

    // The sheets first, into their own buffer: writing them fills the shared strings and the
    // external sheet table that the globals, which come first in the file, hold.
    RecordWriter sheets(cellCount * 16 + 1024);
    std::vector<std::size_t> sheetOffsets;
    const std::size_t active = ActiveSheet(aWorkbook);
    for (std::size_t i = 0; i < aWorkbook.sheets.size(); ++i) {
        sheetOffsets.push_back(sheets.Position());
        WriteContext sheetContext = context;
        sheetContext.sheet = static_cast<std::uint32_t>(i);
        WriteSheet(sheets, aWorkbook, aWorkbook.sheets[i], strings, sheetContext, i == active, drawings.ForSheet(i));
    }

    const WorkbookPalette palette(ColoursUsed(aWorkbook));
    RecordWriter globals(cellCount * 8 + 4096);
    globals.Record(rec::kBof, BofBody(rec::kBofGlobals));
    globals.Record(rec::kCodePage, U16Body(1200)); // UTF-16
    WriteWindow1(globals, static_cast<std::uint16_t>(active));
    globals.Record(rec::kDateMode, U16Body(aWorkbook.date1904 ? 1 : 0));
    for (const Font& font : aWorkbook.fonts)
        WriteFont(globals, font, palette);
    for (std::size_t i = aWorkbook.fonts.size(); i < 4; ++i)
        WriteFont(globals, aWorkbook.fonts[0], palette); // readers expect four
    const std::uint16_t defaultFont = FontNumber(aWorkbook.formats[0].font);
    const NumberFormats numberFormats(aWorkbook);
    numberFormats.Write(globals);
    for (std::uint16_t i = 0; i < kStyleXfCount; ++i)
        WriteXf(globals, defaultFont, true, i == 0 ? 0x00 : 0xF4, nullptr, palette);
    for (const CellFormat& format : aWorkbook.formats)
        WriteXf(globals, FontNumber(format.font), false, 0xFC, &format, palette,
                numberFormats.NumberOf(format.numberFormat));
    globals.Record(rec::kStyle, std::string("\x00\x80\x00\xFF", 4)); // the built-in style Normal on format 0
    WritePalette(globals, palette);
    std::vector<std::size_t> sheetOffsetFields;
    for (const SheetData& sheet : aWorkbook.sheets) {
        std::string body;
        PutU32(body, 0); // the sheet's stream position, filled in below
        PutU8(body, sheet.hidden ? 1 : 0);
        PutU8(body, 0); // worksheet
        PutFileString(body, MakeFileString(*Utf8ToUtf16(sheet.name)), 1);
        sheetOffsetFields.push_back(globals.Position() + 4);
        globals.Record(rec::kBoundSheet, body);
    }
    WriteFormulaLinks(globals, links, aWorkbook.sheets.size(), names);
    drawings.WriteGroup(globals);
    strings.Write(globals);
    globals.Record(rec::kEof, {});

    for (std::size_t i = 0; i < sheetOffsetFields.size(); ++i)
        SetU32At(globals.Bytes(), sheetOffsetFields[i],
                 static_cast<std::uint32_t>(globals.Position() + sheetOffsets[i]));
    return WriteWorkbookCompoundFile({globals.Bytes(), sheets.Bytes()});
}

} // namespace wbs
