// ReadXls: the workbook globals first (fonts, formats, palette, sheet list, shared strings,
// external sheet table), then each worksheet's substream. The workbook is built in a local and
// returned only when every part was read; any fault raises FileError.

#include "Server/Xls/XlsFile.h"

#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/FormatMapping.h"
#include "Server/Xls/SheetReader.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <stdexcept>

namespace wbs {
namespace {

using namespace xls;

// The file's shared strings become the pool's texts 0, 1, 2... so that a cell record's string
// index is its text's id. Strings no cell shows are freed once the sheets are read.
void AdoptSharedStrings(const Globals& aGlobals, TextPool& aPool) {
    std::size_t bytes = 0;
    for (const std::string_view text : aGlobals.strings) bytes += text.size();
    aPool.Reserve(aGlobals.strings.size(), bytes);
    for (std::size_t index = 0; index < aGlobals.strings.size(); ++index)
        if (aPool.Append(aGlobals.strings[index]) != index) throw std::logic_error("the shared strings must go into an empty pool");
}

WorkbookData ReadWorkbook(std::string_view aStream) {
    const Globals globals = ReadGlobals(aStream);
    WorkbookData workbook;
    FormatMapping formats(globals, workbook);
    AdoptSharedStrings(globals, workbook.texts);
    for (const SheetEntry& entry : globals.sheets)
        if (entry.isWorksheet) workbook.AddSheet(entry.name); // chart and macro sheets hold no cells the model keeps
    std::uint32_t index = 0;
    for (const SheetEntry& entry : globals.sheets) {
        if (!entry.isWorksheet) continue;
        ReadSheet(aStream, entry.offset, globals, formats, workbook, index++);
    }
    if (workbook.sheets.empty()) Damaged("the workbook holds no worksheet");
    workbook.texts.FreeUnused();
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
