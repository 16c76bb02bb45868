#pragma once
// Application: the root object a client creates. Quit ends it: its workbooks close unsaved and
// every object it gave out is disconnected.

#include "Server/Model/ModelObject.h"

namespace wbs {

class ApplicationObject final : public ModelObject {
public:
    ApplicationObject();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;
};

} // namespace wbs
