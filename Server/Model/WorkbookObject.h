#pragma once
// Workbook: one open workbook; its sheets, its defined names, its name and file, saving and closing.

#include "Server/Model/ModelObject.h"

namespace wbs {

class WorkbookObject final : public ModelObject {
public:
    WorkbookObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook);

    static com::MemberTable MemberList();

    // Saving as the Workbook's and a Worksheet's SaveAs do it, arguments bound to their parameters.
    static void SaveAs(WorkbookDocument& aWorkbook, const com::InvokeArguments& anArguments);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    void Save();
    void SaveCopyAs(const com::InvokeArguments& anArguments);
    void Close(const com::InvokeArguments& anArguments);
};

} // namespace wbs
