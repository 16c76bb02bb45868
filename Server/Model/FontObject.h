#pragma once
// Font: the font of a range's cells. A property whose cells differ reads VT_NULL.

#include "Server/Workbook/CellArea.h"
#include "Server/Model/ModelObject.h"

namespace wbs {

class FontObject final : public ModelObject {
public:
    FontObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
               std::uint32_t aSheet, CellArea anArea);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;
    void Get(DISPID aMember, quillmark::ole::UniqueVariant& aResult) const;
    void Put(DISPID aMember, const com::InvokeArguments& anArguments);

    std::uint32_t mSheet;
    CellArea mArea;
};

} // namespace wbs
