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
        ReadSheet(aStream, entry.offset, globals, formats, workbook.sheets[index++]);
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
