/*
 * Applies format changes to the areas of a range and turns shared values into results. Both change
 * methods look up the sheet's present index, then go area by area, checking each against the cell
 * limit before changing it; the caller supplies the change itself as a callback.
 */
#include "Server/Model/FormatObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/RangeObject.h"
#include "Server/Workbook/ColorPalette.h"

namespace wbs {

FormatObject::FormatObject(com::MemberTable aMembers, std::string_view aClassName,
                           std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                           WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas)
    : ModelObject(aMembers, aClassName, std::move(anApplication), std::move(aWorkbook), aSheet),
      mAreas(std::move(anAreas))
{}

void FormatObject::Change(const std::function<void(CellFormat&, Font&)>& aChange)
{
    // Throws RPC_E_DISCONNECTED for a deleted sheet before a cell is changed.
    const std::uint32_t sheet = SheetIndex();
    for (const CellArea& area : mAreas) {
        CheckCellLimit(area);
        mWorkbook->ChangeFormats(sheet, area, aChange);
    }
}

void FormatObject::ChangeEach(const std::function<void(CellFormat&, const CellArea&, CellAddress)>& aChange)
{
    const std::uint32_t sheet = SheetIndex();
    for (const CellArea& area : mAreas) {
        CheckCellLimit(area);
        for (std::uint32_t row = area.firstRow; row <= area.lastRow; ++row)
            for (std::uint32_t column = area.firstColumn; column <= area.lastColumn; ++column) {
                // ChangeFormats does not tell its callback which cell it is at, so each cell gets
                // its own call: B2:C3 takes four.
                const CellAddress cell{row, column};
                mWorkbook->ChangeFormats(sheet, CellArea::Single(row, column),
                                         [&](CellFormat& aFormat, Font&) { aChange(aFormat, area, cell); });
            }
    }
}

void FormatObject::SetRange(quillmark::ole::UniqueVariant& aResult) const
{
    com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet, mAreas));
}

void SetCommonLong(quillmark::ole::UniqueVariant& aResult, const std::optional<std::int32_t>& aValue)
{
    if (aValue)
        com::SetLong(aResult, *aValue);
    else
        com::SetNull(aResult);
}

std::uint32_t ColourOfIndex(LONG anIndex)
{
    // Tested while still signed, so 0 and negative values such as kColorIndexNone are refused;
    // callers that accept those must handle them first.
    if (anIndex < 1 || anIndex > static_cast<LONG>(kPaletteColours))
        throw com::Refusal();
    return PaletteColour(anIndex);
}

} // namespace wbs
