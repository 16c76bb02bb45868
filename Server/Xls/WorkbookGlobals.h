#pragma once
// The workbook globals substream of a BIFF8 file, read into plain tables: fonts, cell formats,
// palette, sheet list, shared strings, and what 3-D references and add-in names point to.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/FileNames.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/Palette.h"
#include "Server/Xls/RecordReader.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xls {

struct RawFont {
    Font font;
    std::uint16_t colourIndex = 0;
};

struct RawXf {
    std::uint16_t font = 0;
    std::uint16_t numberFormat = 0;
    bool isStyle = false;
    std::uint8_t alignment = 0x20; // general, at the bottom
    std::uint32_t borders = 0;     // left, right, top and bottom styles, left and right colours
    std::uint32_t moreBorders = 0; // top and bottom colours, the diagonal, the fill pattern
    std::uint8_t pattern = 0;
    std::uint16_t patternColour = 0;
};

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    bool isWorksheet = true;
    bool hidden = false;
};

struct Globals {
    std::vector<RawFont> fonts;
    std::vector<RawXf> xfs;
    std::map<std::uint16_t, std::string> numberFormats; // the FORMAT records, by number
    bool date1904 = false;
    DroppedContent dropped; // chart and macro sheets
    std::vector<NameRecord> nameRecords; // by NAME number - 1, beside links.names
    PaletteEntries palette = DefaultPalette();
    std::vector<SheetEntry> sheets;
    // The shared strings, appended in table order: string i has the id i, and the workbook
    // read takes the pool over as its own.
    TextPool strings;
    std::uint32_t sharedStringCount = 0;
    std::vector<bool> supbookIsLocal;
    std::vector<bool> supbookIsAddIn;
    std::vector<std::vector<std::string>> externNames; // per SUPBOOK, in order
    struct Xti {
        std::uint16_t supbook, first, last;
    };
    std::vector<Xti> externSheets;
    // What formulas point to by position, resolved from the tables above and the NAME records.
    FileLinks links;
};

// Raise FileError: Damaged for a fault in the structure; CheckBof for a BOF record of another
// substream type or of an older BIFF version (aWhat names the substream in the message).
[[noreturn]] void Damaged(const std::string& aDetail);
void CheckBof(const Record& aRecord, std::uint16_t aExpectedType, const char* aWhat);

// Fills aGlobals.links: the sheets and add-in names each EXTERNSHEET entry stands for, by the
// sheets' names as the model keeps them (so once the names are repaired), and each name's scope.
void ResolveFormulaLinks(Globals& aGlobals);

// The globals at the start of the workbook stream; string views point into aStream.
Globals ReadGlobals(std::string_view aStream);

} // namespace wbs::xls
