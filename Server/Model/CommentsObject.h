#pragma once
// Comment: the comment of one cell (Range.AddComment, Range.Comment): its text, which Text also
// changes, its author, whether it is shown all the time, and the comments before and after it. Comments: a sheet's comments, in the
// order of their cells, row by row. A Comment whose comment is deleted (or whose sheet is)
// answers RPC_E_DISCONNECTED, as one of a deleted sheet does.

#include "Server/Model/ModelObject.h"

namespace wbs {

class CommentObject final : public ModelObject {
public:
    CommentObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                  WorkbookDocument::SheetId aSheet, CellAddress aCell);

    static com::MemberTable MemberList();

private:
    bool IsDisconnected() const noexcept override;
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    const CellComment& Comment() const;
    void Text(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult);
    // The comment after this one (or before it) on the sheet; Nothing at the end.
    void Neighbour(bool aNext, quillmark::ole::UniqueVariant& aResult) const;

    CellAddress mCell;
};

class CommentsObject final : public ModelObject {
public:
    CommentsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                   WorkbookDocument::SheetId aSheet);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
};

// The cell's comment as a Comment object, Nothing when it has none.
void SetComment(quillmark::ole::UniqueVariant& aResult, const std::shared_ptr<ApplicationState>& anApplication,
                const std::shared_ptr<WorkbookDocument>& aWorkbook, WorkbookDocument::SheetId aSheet,
                CellAddress aCell);

// A comment's text as the application takes it: at most 32,767 characters, else refused.
void CheckCommentText(std::string_view aText);

} // namespace wbs
