#pragma once
// Workbooks: the application's open workbooks, by name or position; Add and Open make new ones.

#include "Server/Model/ModelObject.h"

namespace wbs {

class WorkbooksObject final : public ModelObject {
public:
    explicit WorkbooksObject(std::shared_ptr<ApplicationState> anApplication);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    std::shared_ptr<WorkbookDocument> Add(const com::InvokeArguments& anArguments);
    std::shared_ptr<WorkbookDocument> Item(const com::InvokeArguments& anArguments) const;
};

} // namespace wbs
