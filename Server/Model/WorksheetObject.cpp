#include "Server/Model/WorksheetObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Workbook/CellReference.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeObject.h"

#include <algorithm>

namespace wbs {
namespace {

using com::kGet;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kWorksheetMembers[] = {
    {"Cells", dispid::kCells, kGet},
    {"Rows", dispid::kRows, kGet},
    {"Columns", dispid::kColumns, kGet},
    {"Name", dispid::kName, kGet},
    {"Index", dispid::kIndex, kGet},
    {"Range", dispid::kRange, kGet, parameters::kCorners, 1},
};

} // namespace

WorksheetObject::WorksheetObject(std::shared_ptr<ApplicationState> anApplication,
                                 std::shared_ptr<WorkbookDocument> aWorkbook, std::uint32_t aSheet)
    : ModelObject(kWorksheetMembers, "Worksheet", std::move(anApplication), std::move(aWorkbook)), mSheet(aSheet)
{
}

void WorksheetObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                           UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kName:
        return com::SetText(aResult, mWorkbook->SheetName(mSheet));
    case dispid::kIndex:
        return com::SetLong(aResult, static_cast<LONG>(mSheet + 1));
    case dispid::kRange: return GetRange(anArguments, aResult);
    default: break;
    }
    // Cells, Rows and Columns are the whole sheet counted by cells, rows or columns; their
    // arguments go to its default member, Cells(2, 3) as Item(2, 3).
    com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, mSheet, CellArea::WholeSheet(),
                                                         CountingOf(aMember.id)));
}

// Range("B3"), Range("A1:C4"), Range("A1", "C4"): the rectangle the references span.
void WorksheetObject::GetRange(const com::InvokeArguments& anArguments, UniqueVariant& aResult) const
{
    std::optional<CellArea> area = ParseA1Area(anArguments.RequiredText(0));
    if (!area)
        throw com::Refusal();
    if (const std::optional<std::string> second = anArguments.OptionalText(1)) {
        const std::optional<CellArea> other = ParseA1Area(*second);
        if (!other)
            throw com::Refusal();
        area = CellArea{std::min(area->firstRow, other->firstRow), std::min(area->firstColumn, other->firstColumn),
                        std::max(area->lastRow, other->lastRow), std::max(area->lastColumn, other->lastColumn)};
    }
    com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, mSheet, *area));
}

} // namespace wbs
