#pragma once
// What an Excel 5.0/95 workbook's formulas point to by number: its EXTERNSHEET records (one a
// record: a sheet of this workbook by its name, an add-in with its functions in the EXTERNNAME
// records after it, or another workbook) and its NAME records (texts in the code page, no
// option byte; a sheet's own name says its sheet through an EXTERNSHEET record, or by its place).
//
// The names a user defined become the workbook's defined names with their definitions decoded;
// one the model cannot keep (a definition not decoded, another workbook's cells, a sheet it does
// not keep, a text no formula can type, a second of one text and scope) is left out, and so is
// every name whose definition calls one left out: a formula calling any of them keeps its cached
// result instead of computing #NAME?.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/CodePage.h"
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
    struct RawBiff5Name {
        bool userDefined = false; // a name a user defined: not built in, not a function, defined
        bool hidden = false;
        std::uint16_t externSheet = 0; // 1-based EXTERNSHEET record of a sheet's own name; 0 for none
        std::uint16_t sheetPlace = 0;  // 1-based BOUNDSHEET place of a sheet's own name; 0 for none
        std::string definition;
        bool scopeKnown = true; // false: a sheet the model does not keep
    };

    std::vector<ExternSheet> mExternSheets;
    std::vector<RawBiff5Name> mRaw; // by NAME number - 1, beside mLinks.names
    FileLinks mLinks;
};

} // namespace wbs::xls
