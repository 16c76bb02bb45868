#pragma once
// Worksheet: one sheet of a workbook; its cells, rows, columns and A1 references as ranges, its
// name and place, its copies, its comments and its own defined names.

#include "Server/Model/ModelObject.h"

namespace wbs {

class WorksheetObject final : public ModelObject {
public:
    WorksheetObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                    WorkbookDocument::SheetId aSheet);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    void Rename(const com::InvokeArguments& anArguments);
    void Activate();
    void Delete(quillmark::ole::UniqueVariant& aResult);
    void CopyOrMove(bool aMove, const com::InvokeArguments& anArguments);
};

// Range(Cell1, Cell2) of a sheet, as the Worksheet's and the Application's Range take it: an A1
// reference of one or more areas ("A1", "A1:C4", "B:B", "A1:C3,E5") or a Range of the sheet;
// with Cell2, the rectangle both span.
quillmark::ole::ComPtr<IDispatch> SheetRange(const std::shared_ptr<ApplicationState>& anApplication,
                                             const std::shared_ptr<WorkbookDocument>& aWorkbook,
                                             WorkbookDocument::SheetId aSheet, const com::InvokeArguments& anArguments);

} // namespace wbs
