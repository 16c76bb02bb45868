#pragma once
// Sheets and Worksheets: the sheets of a workbook, by name (without regard to case) or 1-based
// position; Add inserts new ones. Every sheet is a worksheet here, so both are one collection.

#include "Server/Model/ModelObject.h"

namespace wbs {

class SheetsObject final : public ModelObject {
public:
    // aClassName: "Sheets" or "Worksheets", as the member that gave it was called.
    SheetsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                 std::string_view aClassName);

    static com::MemberTable MemberList();

    // The sheet a Before or After argument names: a Worksheet object, a sheet's name or its
    // position. Nothing when absent; refused when it names no sheet of aWorkbook.
    static std::optional<std::uint32_t> PlaceArgument(const WorkbookDocument& aWorkbook,
                                                      const com::InvokeArguments& anArguments, UINT anIndex);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    std::uint32_t Item(const com::InvokeArguments& anArguments) const;
    void Add(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult);
};

} // namespace wbs
