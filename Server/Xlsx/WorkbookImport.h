#pragma once
// The workbook side of liborcus's import filters: the factory the .xlsx and .ods readers call for
// the workbook's settings, defined names, shared strings, styles and sheets. Everything goes into
// the server's own WorkbookData; liborcus's spreadsheet model is not used.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xlsx/PendingFormulas.h"
#include "Server/Xlsx/SharedStringImport.h"
#include "Server/Xlsx/SheetImport.h"
#include "Server/Xlsx/StyleImport.h"

#include <orcus/spreadsheet/import_interface.hpp>

#include <memory>
#include <vector>

namespace wbs::xlsx {

class WorkbookImport final : public orcus::spreadsheet::iface::import_factory,
                             private orcus::spreadsheet::iface::import_global_settings,
                             private orcus::spreadsheet::iface::import_reference_resolver {
public:
    // anExtras: what the .xlsx filter leaves out of the styles.
    WorkbookImport(WorkbookData& aWorkbook, orcus::spreadsheet::formula_grammar_t aGrammar,
                   StyleExtras anExtras = {});

    orcus::spreadsheet::iface::import_global_settings* get_global_settings() override { return this; }
    orcus::spreadsheet::iface::import_shared_strings* get_shared_strings() override { return &mStrings; }
    orcus::spreadsheet::iface::import_named_expression* get_named_expression() override { return &mNames; }
    orcus::spreadsheet::iface::import_styles* get_styles() override { return &mStyles; }
    orcus::spreadsheet::iface::import_reference_resolver*
    get_reference_resolver(orcus::spreadsheet::formula_ref_context_t) override
    {
        return this;
    }
    orcus::spreadsheet::iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t anIndex,
                                                          std::string_view aName) override;
    orcus::spreadsheet::iface::import_sheet* get_sheet(std::string_view aName) override;
    orcus::spreadsheet::iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t anIndex) override;
    void finalize() override;

private:
    void set_origin_date(int aYear, int aMonth, int aDay) override;
    void set_default_formula_grammar(orcus::spreadsheet::formula_grammar_t aGrammar) override { mGrammar = aGrammar; }
    orcus::spreadsheet::formula_grammar_t get_default_formula_grammar() const override { return mGrammar; }
    void set_character_set(orcus::character_set_t) override {}
    // A1 references of shared formula ranges, merged areas and the like.
    orcus::spreadsheet::src_address_t resolve_address(std::string_view anAddress) override;
    orcus::spreadsheet::src_range_t resolve_range(std::string_view aRange) override;

    WorkbookData& mWorkbook;
    orcus::spreadsheet::formula_grammar_t mGrammar;
    SharedStringImport mStrings;
    StyleImport mStyles;
    PendingFormulas mFormulas;
    NamedExpressionImport mNames;
    std::vector<std::unique_ptr<SheetImport>> mSheets;
};

} // namespace wbs::xlsx
