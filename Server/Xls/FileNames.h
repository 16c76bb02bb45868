#pragma once
// The names a workbook file defines, by NAME record number, as both file versions keep them: each
// name's scope among the model's sheets, and the names a user defined decoded into the workbook's.
//
// A formula's tName token points to one NAME record; the model calls a name by its text, which
// means a sheet's own name in that sheet's formulas and the workbook's elsewhere. A record no
// text can reach from the formula's sheet (another sheet's own name, or the workbook's name that
// this sheet's own name of the same text hides) is not decoded, and its formula keeps its result.
//
// A name the model cannot keep (a definition not decoded, another workbook's cells, a sheet it
// does not keep, a text no formula can type, a second of one text and scope) is left out, and so
// is every name whose definition calls one left out: a formula calling any of them keeps its
// cached result instead of computing #NAME?.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/FormulaTokens.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wbs::xls {

struct SheetEntry;

// What a NAME record says beside the FileName the token reader sees.
struct NameRecord {
    bool userDefined = false; // a name a user defined: not built in, not a function, defined
    bool hidden = false;
    std::optional<std::size_t> sheetPlace; // a sheet's own name: its sheet's BOUNDSHEET place, from 0
    bool scopeKnown = true;                // false: a sheet the model does not keep
    std::string definition;                // formula tokens
};

// What a file's names dropped: the kind for a definition not decoded, and for one referring to
// another workbook.
struct NameDropKinds {
    DroppedKind notRead;
    DroppedKind otherWorkbook;
};

// aLinks.nameScopes, by NAME number beside aLinks.names: each record's sheet among the model's
// (aSheets: every BOUNDSHEET, by its place).
void ResolveNameScopes(std::vector<NameRecord>& aRecords, const std::vector<SheetEntry>& aSheets, FileLinks& aLinks);

// The names a user defined, decoded in aContext (whose links are aLinks) into aWorkbook.names;
// the names left out made unusable to formulas (aLinks.names' text cleared). Says what was dropped.
void DefineFileNames(const std::vector<NameRecord>& aRecords, FileLinks& aLinks, const ReadContext& aContext,
                     WorkbookData& aWorkbook, NameDropKinds aKinds);

} // namespace wbs::xls
