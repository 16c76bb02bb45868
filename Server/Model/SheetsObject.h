#pragma once
// Sheets: the worksheets of a workbook, by name (without regard to case) or 1-based position.

#include "Server/Model/ModelObject.h"

namespace wbs {

class SheetsObject final : public ModelObject {
public:
    SheetsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;
};

} // namespace wbs
