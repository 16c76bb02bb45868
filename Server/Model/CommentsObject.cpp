/*
 * Answers automation calls on cell comments, through one object for a single cell's comment and
 * one for a sheet's collection. Neither keeps comment data: they hold the workbook, a sheet id
 * and, for one comment, its cell, and look the comment up again when called. Call picks the work
 * by the member's DISPID. A change copies the stored comment, edits the copy and hands it back to
 * the workbook whole. Counting, indexing, enumeration and stepping to a neighbour all follow the
 * order of the sheet's map, which is keyed by cell address.
 */
#include "Server/Model/CommentsObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/WideText.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeObject.h"

#include <iterator>

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// The order sets the positions by which CommentObject::Text reads its arguments: 0 the text, 1 the
// start, 2 the overwrite flag.
constexpr std::string_view kTextParameters[] = {"Text", "Start", "Overwrite"};

constexpr Member kCommentMembers[] = {
    {"Application", dispid::kApplication, kGet}, {"Parent", dispid::kParent, kGet},
    {"Author", dispid::kAuthor, kGet},           {"Text", dispid::kText, kMethod, kTextParameters},
    {"Delete", dispid::kDelete, kMethod},        {"Next", dispid::kNext, kMethod},
    {"Previous", dispid::kPrevious, kMethod},    {"Visible", dispid::kVisible, kGet | kPut},
};

// _Default and Item have no case of their own in Call: both fall to its default branch, so
// Comments(2) and Comments.Item(2) give the same comment.
constexpr Member kCommentsMembers[] = {
    {"_Default", dispid::kDefault, kGet, parameters::kIndex, 1},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Count", dispid::kCount, kGet},
    {"Item", dispid::kItem, kGet, parameters::kIndex, 1},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

constexpr std::size_t kMaxCommentLength = 32767; // characters, as the application keeps them

using WideText = std::basic_string<OLECHAR>;

// Turns UTF-8 into UTF-16, so that positions and lengths count code units, not bytes. The length
// comes from SysStringLen, not from a search for a terminator, so a null character inside the text
// does not cut it short.
WideText Wide(std::string_view aUtf8)
{
    const quillmark::ole::UniqueBstr text = com::NewBstr(aUtf8);
    return WideText(text.Get(), SysStringLen(text.Get()));
}

const std::map<CellAddress, CellComment>& CommentsOf(const WorkbookDocument& aWorkbook, std::uint32_t aSheet)
{
    return aWorkbook.SheetContent(aSheet).comments;
}

} // namespace

void CheckCommentText(std::string_view aText)
{
    // Counted in UTF-16 units, not in the bytes of the UTF-8 text: "é" counts 1 though it takes
    // two bytes, and a character beyond the basic plane counts 2. A length of exactly 32767
    // passes.
    if (formula::Utf16Length(aText) > kMaxCommentLength)
        throw com::Refusal("A comment holds at most 32767 characters.");
}

void SetComment(UniqueVariant& aResult, const std::shared_ptr<ApplicationState>& anApplication,
                const std::shared_ptr<WorkbookDocument>& aWorkbook, WorkbookDocument::SheetId aSheet, CellAddress aCell)
{
    // The id is turned into an index at the time of the call. A sheet that no longer has one gives
    // Nothing here, the same answer as a cell without a comment, not an error.
    const std::optional<std::uint32_t> sheet = aWorkbook->IndexOf(aSheet);
    const bool has = sheet && aWorkbook->CommentAt(*sheet, aCell) != nullptr;
    com::SetObject(aResult, has ? com::MakeObject<CommentObject>(anApplication, aWorkbook, aSheet, aCell) : nullptr);
}

CommentObject::CommentObject(std::shared_ptr<ApplicationState> anApplication,
                             std::shared_ptr<WorkbookDocument> aWorkbook, WorkbookDocument::SheetId aSheet,
                             CellAddress aCell)
    : ModelObject(kCommentMembers, "Comment", std::move(anApplication), std::move(aWorkbook), aSheet), mCell(aCell)
{}

com::MemberTable CommentObject::MemberList() { return kCommentMembers; }

// The check goes by cell address, not by the identity of the comment: after a delete, a new
// comment in the same cell makes an older object for that cell answer again.
bool CommentObject::IsDisconnected() const noexcept
{
    if (ModelObject::IsDisconnected())
        return true;
    const std::optional<std::uint32_t> sheet = mWorkbook->IndexOf(*mSheet);
    return !sheet || mWorkbook->CommentAt(*sheet, mCell) == nullptr;
}

// Gives the stored comment itself, not a copy, and raises the fault when the cell has none, so
// callers need no null test. Members that change something copy it first.
const CellComment& CommentObject::Comment() const
{
    const CellComment* comment = mWorkbook->CommentAt(SheetIndex(), mCell);
    if (comment == nullptr)
        throw com::DispatchFault(RPC_E_DISCONNECTED);
    return *comment;
}

void CommentObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                         UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent:
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet,
                                                                    CellArea::Single(mCell.row, mCell.column)));
    case dispid::kAuthor: return com::SetText(aResult, Comment().author);
    case dispid::kVisible: {
        if (anAccess != kPut)
            return com::SetBool(aResult, Comment().visible);
        // SetComment takes a whole comment, so the copy carries the text and author along
        // unchanged while the flag is replaced.
        CellComment comment = Comment();
        comment.visible = anArguments.NewBool();
        return mWorkbook->SetComment(SheetIndex(), mCell, std::move(comment));
    }
    case dispid::kText: return Text(anArguments, aResult);
    case dispid::kDelete: return mWorkbook->DeleteComments(SheetIndex(), CellArea::Single(mCell.row, mCell.column));
    case dispid::kNext:
    case dispid::kPrevious: return Neighbour(aMember.id == dispid::kNext, aResult);
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

// Text(Text, Start, Overwrite): without Text, the text; with Text alone, the text replaced; with
// Start (1-based, in characters), Text inserted there, or written over what stands there with
// Overwrite. The text as it then stands is answered.
void CommentObject::Text(const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const std::uint32_t sheet = SheetIndex();
    // Fetched even when a new text is given: it raises the fault if the comment is gone, and it
    // keeps the author and the visible flag for the write below.
    CellComment comment = Comment();
    const std::optional<std::string> given = anArguments.OptionalText(0);
    if (given) {
        const std::optional<LONG> start = anArguments.OptionalLong(1);
        if (!start) {
            comment.text = *given;
        } else {
            // Refused before the subtraction below, which would turn a start of 0 into a huge
            // unsigned position.
            if (*start < 1)
                throw com::Refusal();
            WideText text = Wide(comment.text);
            const WideText added = Wide(*given);
            // A start beyond the end means the end: with "abc" and Start 10, the position is 3 and
            // the new text is appended.
            const std::size_t at = std::min(static_cast<std::size_t>(*start - 1), text.size());
            // Overwriting replaces as many units as are added, but no more than remain. In
            // "abcdef", "XY" at Start 3 gives "abXYef"; at Start 6 one unit is replaced and the
            // text grows to "abcdeXY".
            if (anArguments.OptionalBool(2).value_or(false))
                text.replace(at, std::min(added.size(), text.size() - at), added);
            else
                text.insert(at, added);
            comment.text = com::Utf8FromWide(text.data(), text.size());
        }
        // The length is checked on the combined text and before the write, so a refused call
        // leaves the stored comment as it was.
        CheckCommentText(comment.text);
        mWorkbook->SetComment(sheet, mCell, comment);
    }
    com::SetText(aResult, comment.text);
}

void CommentObject::Neighbour(bool aNext, UniqueVariant& aResult) const
{
    const auto& comments = CommentsOf(*mWorkbook, SheetIndex());
    auto found = comments.find(mCell);
    if (found == comments.end())
        throw com::DispatchFault(RPC_E_DISCONNECTED);
    if (aNext)
        ++found;
    // Going forward, the step is taken first and then compared with the end. Going back, the
    // comparison with the beginning must come before the step, since decrementing begin() is
    // undefined.
    const bool none = aNext ? found == comments.end() : found == comments.begin();
    if (none)
        return com::SetObject(aResult, nullptr);
    if (!aNext)
        --found;
    com::SetObject(aResult, com::MakeObject<CommentObject>(mApplication, mWorkbook, *mSheet, found->first));
}

CommentsObject::CommentsObject(std::shared_ptr<ApplicationState> anApplication,
                               std::shared_ptr<WorkbookDocument> aWorkbook, WorkbookDocument::SheetId aSheet)
    : ModelObject(kCommentsMembers, "Comments", std::move(anApplication), std::move(aWorkbook), aSheet)
{}

com::MemberTable CommentsObject::MemberList() { return kCommentsMembers; }

void CommentsObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                          UniqueVariant& aResult)
{
    const auto& comments = CommentsOf(*mWorkbook, SheetIndex());
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetWorksheet(aResult);
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(comments.size()));
    case dispid::kNewEnum: {
        std::vector<CellAddress> cells; // the comments as they are now, in order
        for (const auto& [cell, comment] : comments)
            cells.push_back(cell);
        // Items are made as they are asked for. The lambda owns its list of cells and shares
        // ownership of the workbook, so it does not depend on this object or on the live map; a
        // comment deleted meanwhile yields an object that answers as disconnected.
        return com::SetEnumerator(
            aResult, cells.size(),
            [application = mApplication, workbook = mWorkbook, sheet = *mSheet, cells](std::uint64_t anIndex,
                                                                                       UniqueVariant& anItem) {
                com::SetObject(anItem, com::MakeObject<CommentObject>(application, workbook, sheet, cells[anIndex]));
            });
    }
    default: {
        const LONG index = anArguments.RequiredLong(0);
        // The index is 1-based. Testing for less than 1 first keeps a negative number from
        // becoming a large one in the cast.
        if (index < 1 || static_cast<std::size_t>(index) > comments.size())
            throw com::DispatchFault(DISP_E_BADINDEX);
        // The map has no random access, so this walks index - 1 steps from the first comment:
        // index 3 moves two on.
        const auto item = std::next(comments.begin(), index - 1);
        return com::SetObject(aResult, com::MakeObject<CommentObject>(mApplication, mWorkbook, *mSheet, item->first));
    }
    }
}

} // namespace wbs
