#pragma once
// Workbooks: the application's open workbooks; Add and Open make new ones.

#include "Server/Model/ModelObject.h"

namespace wbs {

class WorkbooksObject final : public ModelObject {
public:
    explicit WorkbooksObject(std::shared_ptr<ApplicationState> anApplication);

private:
    void Call(const dispatch::Member& aMember, dispatch::MemberAccess anAccess,
              const dispatch::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;
    std::shared_ptr<WorkbookDocument> Add(const dispatch::InvokeArguments& anArguments);
    std::shared_ptr<WorkbookDocument> Item(const dispatch::InvokeArguments& anArguments) const;
};

} // namespace wbs
