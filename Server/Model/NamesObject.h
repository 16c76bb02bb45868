#pragma once
// Names: the defined names of a workbook (Workbook.Names: every name, a sheet's own ones
// included) or of one sheet (Worksheet.Names: that sheet's own), in the order of their text
// without regard to case, the workbook's name before a sheet's of the same text. Add defines or
// redefines a name; every formula sees the change at once.
//
// Name: one of them, known by its text and scope. Its Name is "Sheet1!Rate" for a sheet's own;
// RefersTo and Value are its definition ("=Sheet1!$A$1:$B$2", "=0.19"), _Default too. One deleted
// (or whose sheet is deleted) answers RPC_E_DISCONNECTED, as a deleted sheet's objects do.

#include "Server/Model/ModelObject.h"

namespace wbs {

class NamesObject final : public ModelObject {
public:
    // With aSheet, the sheet's own names; without, every name of the workbook.
    NamesObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                std::optional<WorkbookDocument::SheetId> aSheet = std::nullopt);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    // The names of the collection, as places in the workbook's list, in the collection's order.
    std::vector<std::size_t> Listed() const;
    std::size_t Item(const com::InvokeArguments& anArguments) const;
    void Add(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult);
    quillmark::ole::ComPtr<IDispatch> Make(std::size_t aName) const;
};

class NameObject final : public ModelObject {
public:
    NameObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
               std::string aName, std::optional<WorkbookDocument::SheetId> aSheet);

    static com::MemberTable MemberList();

private:
    bool IsDisconnected() const noexcept override;
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    std::optional<std::uint32_t> Scope() const;
    // The name's place in the workbook's list; RPC_E_DISCONNECTED once it is deleted.
    std::size_t Place() const;
    // The new value as RefersTo, or with anR1C1 as RefersToR1C1, takes it.
    void Redefine(const com::InvokeArguments& anArguments, bool anR1C1);
    // Name's new value: the name takes it, and the formulas using it follow.
    void Rename(const std::string& aText);
    void SetReferredRange(quillmark::ole::UniqueVariant& aResult) const;

    std::string mName;
};

class RangeObject;

// Range.Name: a text written to it names the range's areas (a workbook's name, or a sheet's own
// as "Sheet1!Total"); read, it is the first name standing for exactly those areas, refused when
// none does.
void NameRange(const RangeObject& aRange, std::string_view aName);
void SetNameOfRange(quillmark::ole::UniqueVariant& aResult, const std::shared_ptr<ApplicationState>& anApplication,
                    const RangeObject& aRange);

} // namespace wbs
