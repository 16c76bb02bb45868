#pragma once
// Application: the root object a client creates, its settings, its workbooks, and shortcuts to
// the active workbook's active sheet (Cells, Range, Rows, Columns, ActiveCell, Selection). Quit
// ends it: its workbooks close unsaved and every object it gave out is disconnected.

#include "Server/Model/ModelObject.h"

namespace wbs {

class ApplicationObject final : public ModelObject {
public:
    // A new application.
    ApplicationObject();
    // Another object standing for a running one (what Application and Parent answer).
    explicit ApplicationObject(std::shared_ptr<ApplicationState> anApplication);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    bool Setting(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                 quillmark::ole::UniqueVariant& aResult);
    // The active workbook, or a refusal naming the member when there is none.
    std::shared_ptr<WorkbookDocument> Active() const;
};

} // namespace wbs
