#pragma once
// The base of the application's objects: each belongs to one application, most to one workbook
// and many to one sheet, which they know by its lasting identity, not its place. Once the
// application has quit, the workbook is closed or the sheet deleted, the object is disconnected
// and answers RPC_E_DISCONNECTED, as the application's objects do.

#include "Server/Com/DispatchObject.h"
#include "Server/Model/ApplicationState.h"
#include "Server/Model/WorkbookDocument.h"

#include <memory>
#include <optional>
#include <utility>

namespace wbs {

class ModelObject : public com::DispatchObject {
public:
    const std::shared_ptr<WorkbookDocument>& Workbook() const { return mWorkbook; }
    // The sheet's place now; RPC_E_DISCONNECTED once it is deleted.
    std::uint32_t SheetIndex() const;
    std::optional<WorkbookDocument::SheetId> SheetId() const { return mSheet; }

    // The object of this module behind an IDispatch a client passed, if it is one of class T
    // (a Range given as Destination, a Worksheet given as Before).
    template <class T>
    static T* Implementation(const VARIANT& anArgument)
    {
        if (anArgument.vt != VT_DISPATCH || anArgument.pdispVal == nullptr)
            return nullptr;
        return dynamic_cast<T*>(com::DispatchObject::ImplementationOf(anArgument.pdispVal));
    }

protected:
    ModelObject(com::MemberTable aMembers, std::string_view aClassName, std::shared_ptr<ApplicationState> anApplication,
                std::shared_ptr<WorkbookDocument> aWorkbook = {},
                std::optional<WorkbookDocument::SheetId> aSheet = std::nullopt)
        : DispatchObject(aMembers, aClassName), mApplication(std::move(anApplication)), mWorkbook(std::move(aWorkbook)),
          mSheet(aSheet)
    {}

    bool IsDisconnected() const noexcept override;

    // The Application object of this object's application (the Application member of every object).
    void SetApplication(quillmark::ole::UniqueVariant& aResult) const;
    // The Workbook and Worksheet objects this object belongs to (Parent members).
    void SetWorkbook(quillmark::ole::UniqueVariant& aResult) const;
    void SetWorksheet(quillmark::ole::UniqueVariant& aResult) const;

    std::shared_ptr<ApplicationState> mApplication;
    std::shared_ptr<WorkbookDocument> mWorkbook;
    std::optional<WorkbookDocument::SheetId> mSheet;
};

} // namespace wbs
