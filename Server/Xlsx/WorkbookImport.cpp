#include "Server/Xlsx/WorkbookImport.h"

#include "Server/Workbook/CellReference.h"

#include <orcus/exception.hpp>

namespace wbs::xlsx {

using orcus::spreadsheet::formula_grammar_t;
using orcus::spreadsheet::sheet_t;
namespace iface = orcus::spreadsheet::iface;

// The workbook's sheet count is bounded by what the .xls format (and the application's sheet
// tabs) hold: a file naming more is refused rather than read into thousands of empty sheets.
constexpr std::size_t kMaxSheets = 4096;

WorkbookImport::WorkbookImport(WorkbookData& aWorkbook, formula_grammar_t aGrammar,
                               StyleExtras anExtras)
    : mWorkbook(aWorkbook), mGrammar(aGrammar), mStrings(aWorkbook.texts, aGrammar != formula_grammar_t::ods),
      mStyles(aWorkbook, std::move(anExtras)),
      mNames(aWorkbook, aGrammar, std::nullopt)
{}

iface::import_sheet* WorkbookImport::append_sheet(sheet_t, std::string_view aName)
{
    if (mSheets.size() >= kMaxSheets)
        return nullptr;
    const std::uint32_t sheet = mWorkbook.AddSheet(std::string(aName));
    mSheets.push_back(
        std::make_unique<SheetImport>(ImportTargets{mWorkbook, mStrings, mStyles, mFormulas}, sheet, mGrammar));
    return mSheets.back().get();
}

iface::import_sheet* WorkbookImport::get_sheet(std::string_view aName)
{
    for (std::size_t sheet = 0; sheet < mSheets.size(); ++sheet)
        if (mWorkbook.sheets[sheet].name == aName)
            return mSheets[sheet].get();
    return nullptr;
}

iface::import_sheet* WorkbookImport::get_sheet(sheet_t anIndex)
{
    return anIndex >= 0 && static_cast<std::size_t>(anIndex) < mSheets.size() ? mSheets[anIndex].get() : nullptr;
}

void WorkbookImport::finalize()
{
    for (const auto& sheet : mSheets)
        sheet->MapFormats();
    mFormulas.PutInto(mWorkbook);
}

void WorkbookImport::set_origin_date(int aYear, int aMonth, int aDay)
{
    mWorkbook.date1904 = aYear == 1904 && aMonth == 1 && aDay == 1;
}

namespace {

// "$Data.$A$1:.$B$2" (the .ods form, sheets before dots) as "A1:B2"; an A1 range as it is.
std::string PlainRange(std::string_view aRange)
{
    std::string plain;
    std::size_t start = 0;
    while (start <= aRange.size()) {
        const std::size_t colon = std::min(aRange.find(':', start), aRange.size());
        std::string_view part = aRange.substr(start, colon - start);
        if (const auto dot = part.rfind('.'); dot != std::string_view::npos)
            part = part.substr(dot + 1);
        if (!plain.empty())
            plain.push_back(':');
        for (const char character : part)
            if (character != '$')
                plain.push_back(character);
        start = colon + 1;
    }
    return plain;
}

} // namespace

orcus::spreadsheet::src_range_t WorkbookImport::resolve_range(std::string_view aRange)
{
    // A range of a whole sheet or past this workbook's sheet still resolves: what falls outside is
    // left out where it is used.
    const std::optional<CellArea> area = ParseA1Area(PlainRange(aRange));
    if (!area)
        throw orcus::invalid_arg_error("not a cell range: " + std::string(aRange));
    return {{0, static_cast<orcus::spreadsheet::row_t>(area->firstRow),
             static_cast<orcus::spreadsheet::col_t>(area->firstColumn)},
            {0, static_cast<orcus::spreadsheet::row_t>(area->lastRow),
             static_cast<orcus::spreadsheet::col_t>(area->lastColumn)}};
}

namespace {

// A cell's address as a sheet part gives it, capital letters and digits ("B12"), read at the cost
// of a cell; none for any other form, which ParseA1Area then reads.
std::optional<CellAddress> PlainCellAddress(std::string_view anAddress)
{
    std::size_t at = 0;
    std::uint32_t column = 0;
    for (; at < anAddress.size() && at < 3 && anAddress[at] >= 'A' && anAddress[at] <= 'Z'; ++at)
        column = column * 26 + static_cast<std::uint32_t>(anAddress[at] - 'A' + 1);
    const std::size_t letters = at;
    std::uint32_t row = 0;
    for (; at < anAddress.size() && at - letters < 6 && anAddress[at] >= '0' && anAddress[at] <= '9'; ++at)
        row = row * 10 + static_cast<std::uint32_t>(anAddress[at] - '0');
    if (letters == 0 || at == letters || at != anAddress.size() || column > kMaxColumns || row == 0 || row > kMaxRows)
        return std::nullopt;
    return CellAddress{row - 1, column - 1};
}

} // namespace

orcus::spreadsheet::src_address_t WorkbookImport::resolve_address(std::string_view anAddress)
{
    // Every cell of a sheet part comes here with its own plain address.
    if (const std::optional<CellAddress> cell = PlainCellAddress(anAddress))
        return {0, static_cast<orcus::spreadsheet::row_t>(cell->row), static_cast<orcus::spreadsheet::col_t>(cell->column)};
    return resolve_range(anAddress).first;
}

} // namespace wbs::xlsx
