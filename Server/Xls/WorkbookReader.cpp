// ReadXls: the workbook globals first (fonts, formats, palette, sheet list, shared strings,
// external sheet table), then each worksheet's substream. The workbook is built in a local and
// returned only when every part was read; any fault raises FileError.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/FormatMapping.h"
#include "Server/Xls/SheetReader.h"
#include "Server/Xls/WorkbookGlobals.h"

namespace wbs {
namespace {

using namespace xls;

// The file's shared strings are the workbook's texts 0, 1, 2..., so that a cell record's string
// index is its text's id. The reader holds a use of each while the sheets are read (a cell
// replaced by a later record frees no text a later cell names); those no cell took are freed then.
WorkbookData ReadWorkbook(std::string_view aStream) {
    Globals globals = ReadGlobals(aStream);
    WorkbookData workbook;
    FormatMapping formats(globals, workbook);
    workbook.texts = std::move(globals.strings);
    const TextId sharedStrings = workbook.texts.IdLimit();
    for (const SheetEntry& entry : globals.sheets)
        if (entry.isWorksheet) workbook.AddSheet(entry.name); // chart and macro sheets hold no cells the model keeps
    std::uint32_t index = 0;
    for (const SheetEntry& entry : globals.sheets) {
        if (!entry.isWorksheet) continue;
        ReadSheet(aStream, entry.offset, globals, formats, workbook, index++);
    }
    if (workbook.sheets.empty()) Damaged("the workbook holds no worksheet");
    for (TextId text = 0; text < sharedStrings; ++text) workbook.texts.DropUse(text);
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
