#pragma once
// Worksheet: one sheet of a workbook; its cells, rows, columns and A1 references as ranges, and its name.

#include "Server/Model/ModelObject.h"

namespace wbs {

class WorksheetObject final : public ModelObject {
public:
    WorksheetObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                    std::uint32_t aSheet);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;
    void GetRange(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) const;

    std::uint32_t mSheet;
};

} // namespace wbs
