// ReadXls: the workbook globals first (fonts, formats, palette, sheet list, shared strings,
// external sheet table), kept to the writer's limits; then a census of the worksheet substreams
// (no shared or overlapping records, content within the memory budget); then each worksheet.
// The workbook is built in a local and returned only when every part was read; any fault raises
// FileError.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/Biff5Reader.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/FormatMapping.h"
#include "Server/Xls/SheetCensus.h"
#include "Server/Xls/SheetNames.h"
#include "Server/Xls/SheetReader.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <algorithm>

namespace wbs {
namespace {

using namespace xls;

// What the writer would refuse is refused here with its message, or repaired (FormatLimits.h).
void KeepToTheWritersLimits(Globals& aGlobals)
{
    std::vector<std::string> names;
    for (const SheetEntry& entry : aGlobals.sheets)
        if (entry.isWorksheet)
            names.push_back(entry.name);
    if (names.size() > kMaxSheets)
        throw FileError("a workbook may hold at most 65535 sheets");
    const std::size_t cellFormats = static_cast<std::size_t>(
        std::count_if(aGlobals.xfs.begin(), aGlobals.xfs.end(), [](const RawXf& aXf) { return !aXf.isStyle; }));
    if (cellFormats > kMaxCellFormats)
        throw FileError("a workbook may hold at most 4000 cell formats");
    if (aGlobals.fonts.size() > kMaxFonts)
        throw FileError("a workbook may hold at most 65520 fonts");
    // Formulas name sheets through the same entries, so they follow the repaired names.
    const std::vector<std::string> repaired = RepairedSheetNames(names);
    std::size_t index = 0;
    for (SheetEntry& entry : aGlobals.sheets)
        if (entry.isWorksheet)
            entry.name = repaired[index++];
}

// The file's shared strings are the workbook's texts 0, 1, 2..., so that a cell record's string
// index is its text's id. The reader holds a use of each while the sheets are read (a cell
// replaced by a later record frees no text a later cell names); those no cell took are freed then.
WorkbookData ReadWorkbook(std::string_view aStream, std::uint64_t aFileSize)
{
    Globals globals = ReadGlobals(aStream);
    KeepToTheWritersLimits(globals);
    ResolveFormulaLinks(globals);
    const std::uint64_t formulas = CheckSheetsFitTheBudget(aStream, globals, aFileSize);
    WorkbookData workbook;
    workbook.formulas.Reserve(formulas); // the table grows once: moving it as it grows cost a tenth of an open
    FormatMapping formats(globals, workbook);
    workbook.texts = std::move(globals.strings);
    const TextId sharedStrings = workbook.texts.IdLimit();
    for (const SheetEntry& entry : globals.sheets)
        if (entry.isWorksheet)
            workbook.sheets[workbook.AddSheet(entry.name)].hidden =
                entry.hidden; // chart and macro sheets hold no cells the model keeps
    // The names first: a formula calling one left out keeps its result.
    ReadContext names;
    names.links = &globals.links;
    DefineFileNames(globals.nameRecords, globals.links, names, workbook,
                    NameDropKinds{DroppedKind::Biff8Formulas, DroppedKind::Biff8Formulas});
    std::uint32_t index = 0;
    for (const SheetEntry& entry : globals.sheets) {
        if (!entry.isWorksheet)
            continue;
        ReadSheet(aStream, entry.offset, globals, formats, workbook, index++);
    }
    if (workbook.sheets.empty())
        Damaged("the workbook holds no worksheet");
    workbook.date1904 = globals.date1904;
    for (const DroppedKind kind : globals.dropped.Kinds())
        workbook.dropped.Add(kind);
    if (workbook.formats.size() > kMaxCellFormats)
        throw FileError("a workbook may hold at most 4000 cell formats");
    for (TextId text = 0; text < sharedStrings; ++text)
        workbook.texts.DropUse(text);
    return workbook;
}

} // namespace

WorkbookData ReadXls(std::string_view aBytes)
{
    try {
        const xls::WorkbookStream stream = xls::OpenWorkbookStream(aBytes);
        if (xls::IsBiff5Stream(stream.Bytes()))
            return xls::ReadBiff5Workbook(stream.Bytes());
        return ReadWorkbook(stream.Bytes(), aBytes.size());
    } catch (const FileError&) {
        throw;
    } catch (const std::exception& e) {
        throw FileError(std::string("the file could not be read: ") + e.what());
    }
}

} // namespace wbs
