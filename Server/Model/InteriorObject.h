#pragma once
// Interior: the fill of a range's cells. Colour reads 0xFFFFFF (white) for cells without fill,
// VT_NULL when the cells differ.

#include "Server/Workbook/CellArea.h"
#include "Server/Model/ModelObject.h"

namespace wbs {

class InteriorObject final : public ModelObject {
public:
    InteriorObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                   std::uint32_t aSheet, CellArea anArea);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;

    std::uint32_t mSheet;
    CellArea mArea;
};

} // namespace wbs
