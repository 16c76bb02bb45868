/*
 * An automation object over a list of cell areas on one sheet: Call is the entry for a member
 * access, with reading, which is const and fills a result, kept apart from writing, which takes
 * the arguments.
 */
#pragma once
// Font: the font of a range's cells.

#include "Server/Model/FormatObject.h"

namespace wbs {

class FontObject final : public FormatObject {
public:
    FontObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
               WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    void Get(DISPID aMember, quillmark::ole::UniqueVariant& aResult) const;
    void Put(DISPID aMember, const com::InvokeArguments& anArguments);
};

} // namespace wbs
