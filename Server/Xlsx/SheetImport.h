#pragma once
// One sheet of a package read through liborcus's import interface into the workbook's cells:
// values, shared strings, formats, formulas (collected for PendingFormulas), column widths, row
// heights, merged areas and the sheet's own defined names. Cells past the workbook's 65,536 rows
// or 256 columns are left out and counted as dropped content.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xlsx/PendingFormulas.h"
#include "Server/Xlsx/SharedStringImport.h"
#include "Server/Xlsx/StyleImport.h"

#include <orcus/spreadsheet/import_interface.hpp>

#include <optional>
#include <string>

namespace wbs::xlsx {

// The parts of the workbook every sheet import writes to.
struct ImportTargets {
    WorkbookData& workbook;
    SharedStringImport& strings;
    StyleImport& styles;
    PendingFormulas& formulas;
};

// Defined names, for the whole workbook (no sheet) or for one sheet.
class NamedExpressionImport final : public orcus::spreadsheet::iface::import_named_expression {
public:
    NamedExpressionImport(WorkbookData& aWorkbook, orcus::spreadsheet::formula_grammar_t aGrammar,
                          std::optional<std::uint32_t> aSheet)
        : mWorkbook(aWorkbook), mGrammar(aGrammar), mSheet(aSheet)
    {}

    // An .ods name's relative references count from its base cell; the workbook keeps them from A1.
    void set_base_position(const orcus::spreadsheet::src_address_t& aBase) override { mBase = aBase; }
    void set_named_expression(std::string_view aName, std::string_view anExpression) override;
    void set_named_range(std::string_view aName, std::string_view aRange) override;
    void commit() override;

private:
    WorkbookData& mWorkbook;
    orcus::spreadsheet::formula_grammar_t mGrammar;
    std::optional<std::uint32_t> mSheet;
    DefinedName mName;
    orcus::spreadsheet::src_address_t mBase{0, 0, 0};
};

class SheetImport final : public orcus::spreadsheet::iface::import_sheet,
                          private orcus::spreadsheet::iface::import_sheet_properties,
                          private orcus::spreadsheet::iface::import_formula {
public:
    SheetImport(const ImportTargets& aTargets, std::uint32_t aSheet, orcus::spreadsheet::formula_grammar_t aGrammar);

    orcus::spreadsheet::iface::import_sheet_properties* get_sheet_properties() override { return this; }
    orcus::spreadsheet::iface::import_formula* get_formula() override { return this; }
    orcus::spreadsheet::iface::import_named_expression* get_named_expression() override { return &mNames; }

    void set_auto(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, std::string_view aText) override;
    void set_string(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn,
                    orcus::spreadsheet::string_id_t aString) override;
    void set_value(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, double aValue) override;
    void set_bool(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, bool aValue) override;
    void set_date_time(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, int aYear, int aMonth,
                       int aDay, int anHour, int aMinute, double aSecond) override;
    void set_format(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, std::size_t anXf) override;
    void set_format(orcus::spreadsheet::row_t aFirstRow, orcus::spreadsheet::col_t aFirstColumn,
                    orcus::spreadsheet::row_t aLastRow, orcus::spreadsheet::col_t aLastColumn,
                    std::size_t anXf) override;
    void fill_down_cells(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn,
                         orcus::spreadsheet::row_t aCount) override;
    orcus::spreadsheet::range_size_t get_sheet_size() const override;

    // The cells' xf numbers made workbook formats, once the styles are read.
    void MapFormats();

private:
    // import_sheet_properties
    void set_column_width(orcus::spreadsheet::col_t aColumn, double aWidth, orcus::length_unit_t aUnit) override;
    void set_column_hidden(orcus::spreadsheet::col_t aColumn, bool aHidden) override;
    void set_row_height(orcus::spreadsheet::row_t aRow, double aHeight, orcus::length_unit_t aUnit) override;
    void set_row_hidden(orcus::spreadsheet::row_t aRow, bool aHidden) override;
    void set_merge_cell_range(const orcus::spreadsheet::range_t& aRange) override;

    // import_formula
    void set_position(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn) override;
    void set_formula(orcus::spreadsheet::formula_grammar_t aGrammar, std::string_view aFormula) override;
    void set_shared_formula_index(std::size_t anIndex) override { mFormula.sharedIndex = anIndex; }
    void set_result_string(std::string_view aValue) override { mFormula.result = std::string(aValue); }
    void set_result_value(double aValue) override { mFormula.result = aValue; }
    void set_result_bool(bool aValue) override { mFormula.result = aValue; }
    void set_result_empty() override { mFormula.result = std::monostate{}; }
    void commit() override;

    // The cell, or none (counted as dropped) outside the workbook's sheet.
    std::optional<CellAddress> Inside(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn);
    void Put(orcus::spreadsheet::row_t aRow, orcus::spreadsheet::col_t aColumn, const CellValue& aValue);
    static std::uint32_t XfNumber(std::size_t anXf);

    ImportTargets mTargets;
    std::uint32_t mSheet;
    orcus::spreadsheet::formula_grammar_t mGrammar;
    NamedExpressionImport mNames;
    PendingFormula mFormula;
    bool mFormulaInside = false;
};

} // namespace wbs::xlsx
