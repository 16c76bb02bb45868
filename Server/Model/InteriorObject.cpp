#include "Server/Model/InteriorObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/RangeObject.h"

#include <optional>

namespace wbs {
namespace {

using com::kGet;
using com::kPut;
using com::Member;

constexpr Member kInteriorMembers[] = {
    {"Color", dispid::kColor, kGet | kPut},
};

constexpr LONG kMaxColor = 0xFFFFFF;

} // namespace

InteriorObject::InteriorObject(std::shared_ptr<ApplicationState> anApplication,
                               std::shared_ptr<WorkbookDocument> aWorkbook, std::uint32_t aSheet, CellArea anArea)
    : ModelObject(kInteriorMembers, "Interior", std::move(anApplication), std::move(aWorkbook)),
      mSheet(aSheet), mArea(anArea)
{
}

void InteriorObject::Call(const Member&, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                          quillmark::ole::UniqueVariant& aResult)
{
    if (anAccess == kPut) {
        const LONG color = anArguments.NewLong();
        if (color < 0 || color > kMaxColor)
            throw com::Refusal();
        CheckCellLimit(mArea);
        mWorkbook->ChangeFormats(mSheet, mArea, [color](CellFormat& aFormat, Font&) {
            aFormat.hasInterior = true;
            aFormat.interiorColor = static_cast<std::uint32_t>(color);
        });
        return;
    }
    std::optional<std::uint32_t> common;
    bool mixed = false;
    mWorkbook->VisitFormats(mSheet, mArea, [&](const CellFormat& aFormat, const Font&) {
        const std::uint32_t color = aFormat.hasInterior ? aFormat.interiorColor : 0xFFFFFFu;
        if (!common)
            common = color;
        else if (*common != color)
            mixed = true;
    });
    if (mixed || !common)
        com::SetNull(aResult);
    else
        com::SetNumber(aResult, *common);
}

} // namespace wbs
