#pragma once
// What an Excel 5.0/95 workbook's formulas point to by number: its EXTERNSHEET records (one a
// record: a sheet of this workbook by its name, an add-in with its functions in the EXTERNNAME
// records after it, or another workbook) and its NAME records (texts in the code page, no
// option byte; a sheet's own name says its sheet through an EXTERNSHEET record, or by its place).
//
// The names a user defined become the workbook's defined names as FileNames.h says.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/CodePage.h"
#include "Server/Xls/FileNames.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/RecordReader.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <optional>
#include <string>
#include <vector>

namespace wbs::xls {

class Biff5Links {
public:
    // The records of the globals substream, in their order.
    void ReadExternSheet(RecordCursor& aCursor, CodePageText& aText);
    void ReadExternName(RecordCursor& aCursor, CodePageText& aText);
    void ReadName(RecordCursor& aCursor, CodePageText& aText);

    // Once the globals are read (a BIFF5 file lists its sheets after its names): each name's
    // scope among the model's sheets (aSheets: every BOUNDSHEET, by its place).
    void Resolve(const std::vector<SheetEntry>& aSheets);

    // The names decoded in aContext (an Excel 5.0/95 file's token forms, its sheets by place)
    // into aWorkbook.names, and the names left out made unusable to formulas. Says what was
    // dropped.
    void DefineNames(const ReadContext& aContext, WorkbookData& aWorkbook);

    const FileLinks& Links() const { return mLinks; }

private:
    enum class ExternKind : std::uint8_t { OwnSheet, AddIn, Other };
    struct ExternSheet {
        ExternKind kind = ExternKind::Other;
        std::string sheet;              // an own sheet's name
        std::vector<std::string> names; // an add-in's functions
    };
    struct NameSheet {
        std::uint16_t externSheet = 0; // 1-based EXTERNSHEET record of a sheet's own name; 0 for none
        std::uint16_t sheetPlace = 0;  // 1-based BOUNDSHEET place of a sheet's own name; 0 for none
    };

    std::vector<ExternSheet> mExternSheets;
    std::vector<NameRecord> mRecords;  // by NAME number - 1, beside mLinks.names
    std::vector<NameSheet> mNameSheets; // beside mRecords
    FileLinks mLinks;
};

} // namespace wbs::xls
