#pragma once
// Interior: the fill of a range's cells. Colour reads 0xFFFFFF (white) and ColorIndex xlNone
// for cells without fill.

#include "Server/Model/FormatObject.h"

namespace wbs {

class InteriorObject final : public FormatObject {
public:
    InteriorObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                   WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    void Fill(std::optional<std::uint32_t> aColour);
};

} // namespace wbs
