#pragma once
// Formulas as the file stores them: BIFF8 parsed-expression tokens in postfix order, written from
// and read into the syntax tree every part of the server shares.
//
// What a formula points to by position lives in the workbook globals: 3-D references name an
// EXTERNSHEET entry (a range of this workbook's sheets); the Analysis ToolPak functions are names
// in an add-in SUPBOOK (EXTERNNAME, called through tNameX); functions newer than the format, other
// functions not in the built-in table and names without a definition are NAME records (called
// through tName).

#include "Server/Formula/SyntaxTree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wbs::xls {

// Why a formula cannot be stored; the caller adds the cell.
class FormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workbook-wide tables a writer fills as it writes formulas, for the globals to hold.
class FormulaLinks {
public:
    static constexpr std::uint16_t kAddInSheets = 0xFFFE;  // the sheet range of the add-in entry
    static constexpr std::uint16_t kDeletedSheet = 0xFFFF; // the sheet range of references to a deleted sheet

    struct DefinedName {
        std::string name; // as the file stores it: "_xlfn.IFERROR", "myFunc", "rate"
        bool isFunction = false;
        std::optional<std::uint32_t> sheet; // a sheet's own name: that sheet
    };

    // The EXTERNSHEET index of a range of this workbook's sheets.
    std::uint16_t SheetRange(std::uint16_t aFirst, std::uint16_t aLast);
    // The EXTERNSHEET index of the add-in entry and the 1-based number of an add-in name in it.
    std::pair<std::uint16_t, std::uint16_t> AddInName(std::string_view aName);
    // The 1-based number of the NAME record a formula on aFormulaSheet (none: of no sheet) means
    // by aName, whatever its case: the sheet's own name of that text, else the workbook's, which
    // is added when there is none.
    std::uint16_t Name(std::string_view aName, bool anIsFunction,
                       std::optional<std::uint32_t> aFormulaSheet = std::nullopt);
    // The record of a defined name of the workbook (no sheet) or of one sheet, added when new.
    std::uint16_t Define(std::string_view aName, std::optional<std::uint32_t> aSheet);

    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& SheetRanges() const { return mSheetRanges; }
    const std::vector<std::string>& AddInNames() const { return mAddInNames; }
    const std::vector<DefinedName>& Names() const { return mNames; }

private:
    std::vector<std::pair<std::uint16_t, std::uint16_t>> mSheetRanges;
    std::vector<std::string> mAddInNames;
    std::vector<DefinedName> mNames;
};

struct WrittenFormula {
    std::string tokens; // rgce
    std::string extra;  // rgcb: the array constants' values, stored after the tokens
    bool isVolatile = false;
};

struct WriteContext {
    const std::vector<std::string>* sheetNames = nullptr; // the workbook's sheets, for 3-D references
    FormulaLinks* links = nullptr;
    std::optional<std::uint32_t> sheet; // the sheet whose formulas these are, for its own names
};

// The tokens of a cell's formula, with the classes the application gives each operand. Raises
// FormulaError for what the format cannot hold (a sheet not in the workbook, more than 127
// arguments, tokens beyond 1800 bytes).
WrittenFormula WriteFormulaTokens(const formula::SyntaxTree& aTree, const WriteContext& aContext);

// What the workbook globals say about what formulas point to by position, gathered once.
struct FileName {
    std::string name;
    bool isFunction = false;  // a function's name, called through tFuncVar 255
    bool isUndefined = false; // a name without a definition (or defined as #NAME?)
};

// Where a name's text means its record: a sheet's own name only in that sheet's formulas; the
// workbook's name in formulas of every sheet but those with an own name of the same text.
struct NameScope {
    std::optional<std::uint32_t> sheet;            // the model's sheet; UINT32_MAX for one it does not keep
    std::vector<std::uint32_t> sheetsWithTheirOwn; // sorted
};

struct FileLinks {
    // This workbook's sheets an EXTERNSHEET entry names (one, or the first and last of a 3-D
    // range); empty for entries naming other workbooks, deleted sheets or sheets the model skips.
    std::vector<std::vector<std::string>> sheetRanges;
    // The add-in names of the SUPBOOK an EXTERNSHEET entry names; none for other entries.
    std::vector<std::vector<std::string>> addInNames;
    // Whether an EXTERNSHEET entry names a sheet of this workbook that was deleted ("#REF!A1").
    std::vector<bool> deletedSheets;
    std::vector<FileName> names; // by NAME number - 1
    // Beside names: where each record's text means it (both file versions' tokens call names of
    // either scope by number); empty when the formulas' sheets do not matter.
    std::vector<NameScope> nameScopes;
};

// What stopped a read, for the caller to say what it dropped.
struct ReadOutcome {
    bool otherWorkbook = false;            // a reference to another workbook's cells or names
    std::vector<std::uint16_t> namesUsed; // the NAME numbers the tokens call, in order
};

struct ReadContext {
    const FileLinks* links = nullptr;
    // Relative positions count from this cell: those of tRefN and tAreaN always, those of every
    // reference when the tokens are a shared formula's.
    std::uint32_t baseRow = 0;
    std::uint32_t baseColumn = 0;
    bool sharedFormula = false;
    // An Excel 5.0/95 formula (BIFF5): its references, 3-D references, names and texts take their
    // older forms. Its 3-D references name sheets by their place among all the file's sheets
    // (biff5Sheets, empty names for sheets the model does not keep); its texts are in the file's
    // code page (biff5Text makes them UTF-8). Its names (tName, and tNameX of this workbook)
    // are NAME records by number; a tNameX of another EXTERNSHEET is an add-in function by its
    // EXTERNNAME number (links->addInNames, by EXTERNSHEET record) or another workbook's name.
    bool biff5 = false;
    const std::vector<std::string>* biff5Sheets = nullptr;
    std::function<std::string(std::string_view)> biff5Text;
    // The model's sheet whose formula (or own name's definition) the tokens are, for the scope
    // of the names they call.
    std::optional<std::uint32_t> formulaSheet;
    ReadOutcome* outcome = nullptr; // filled when given
};

// The tree of a token array, or nothing for tokens this layer does not decode (built-in names,
// external references, tables, array formulas' references, macro commands) or that
// break the rules a typed formula obeys. Never throws for any bytes.
std::optional<formula::SyntaxTree> ReadFormulaTokens(std::string_view aTokens, std::string_view anExtra,
                                                     const ReadContext& aContext);

// The rows of an Excel 5.0/95 sheet: its relative rows are distances modulo this.
constexpr std::uint32_t kBiff5Rows = 16384;

// A shared formula's tree, read with base (0, 0), made the tree of the cell at aRow, aColumn: the
// relative parts of its references move by the cell's distance, wrapping around the grid's edges
// (at aRows rows: the file version's) as the format's offsets do.
void MoveRelativeReferences(formula::SyntaxTree& aTree, std::uint32_t aRow, std::uint32_t aColumn,
                            std::uint32_t aRows);

} // namespace wbs::xls
