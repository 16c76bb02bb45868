/*
 * Rewrites the sheet names held in a formula's references when sheets are renamed, deleted or
 * moved. RenameSheet, DeleteSheet and OrderSheetRanges each hand their rule to ChangeReferences,
 * which walks the nodes and gathers whether one changed. References without a sheet name are
 * passed over. The tree is edited in place, and its nodes keep their number and order.
 */
#include "Server/Formula/SheetChanges.h"

#include "Server/Formula/ReferenceText.h"

#include <algorithm>
#include <optional>

namespace wbs::formula {
namespace {

// Calls aChange on every reference to a sheet; true when one of the calls changed something.
template <typename Change>
bool ChangeReferences(SyntaxTree& aTree, Change&& aChange)
{
    bool changed = false;
    for (Node& node : aTree.nodes)
        if (auto* reference = std::get_if<Reference>(&node.payload); reference && !reference->sheets.empty()) {
            if (!aChange(*reference))
                continue;
            changed = true;
            // "Sheet2!#REF!" keeps no cells: with its sheet gone, what is left is the error itself.
            if (reference->deleted && reference->sheets.empty()) {
                // Both kinds are leaves, so the subtree sizes around this node stay right. The new
                // payload destroys the Reference that the pointer refers to, so it must not be
                // read after this.
                node.kind = NodeKind::Error;
                node.payload = CellError::Ref;
            }
        }
    return changed;
}

std::optional<std::size_t> PlaceOf(const std::vector<std::string>& aSheets, std::string_view aName)
{
    const auto found =
        std::ranges::find_if(aSheets, [&](const std::string& aSheet) { return SameSheetName(aSheet, aName); });
    if (found == aSheets.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - aSheets.begin());
}

} // namespace

bool RenameSheet(SyntaxTree& aTree, std::string_view anOld, std::string_view aNew, SheetNaming aNaming)
{
    return ChangeReferences(aTree, [&](Reference& aReference) {
        if (aNaming == SheetNaming::SingleSheetOnly && aReference.sheets.size() != 1)
            return false;
        bool changed = false;
        for (std::string& sheet : aReference.sheets)
            if (SameSheetName(sheet, anOld)) {
                sheet.assign(aNew);
                changed = true;
            }
        return changed;
    });
}

bool DeleteSheet(SyntaxTree& aTree, const std::vector<std::string>& aSheets, std::size_t aDeleted)
{
    if (aDeleted >= aSheets.size())
        return false;
    const std::string& deleted = aSheets[aDeleted];
    return ChangeReferences(aTree, [&](Reference& aReference) {
        if (aReference.sheets.size() == 1) {
            if (!SameSheetName(aReference.sheets.front(), deleted))
                return false;
            // With no names left, later calls pass over this reference; the flag keeps it apart
            // from one on the formula's own sheet.
            aReference.sheets.clear();
            aReference.sheetDeleted = true;
            return true;
        }
        const std::optional<std::size_t> first = PlaceOf(aSheets, aReference.sheets.front());
        const std::optional<std::size_t> last = PlaceOf(aSheets, aReference.sheets.back());
        // An end not found in aSheets leaves the range untouched, as does deleting a sheet that is
        // neither end.
        if (!first || !last || (*first != aDeleted && *last != aDeleted))
            return false;
        // The end moves one sheet inwards; from two sheets, one is left.
        const std::size_t from = *first == aDeleted ? *first + 1 : *first;
        const std::size_t to = *last == aDeleted ? *last - 1 : *last;
        // With sheets Jan, Feb and Mar, deleting Jan from Jan:Mar gives 1 and 2, so Feb:Mar;
        // deleting it from Jan:Feb gives 1 and 1, so Feb alone.
        if (from >= to)
            aReference.sheets = {aSheets[from]};
        else
            aReference.sheets = {aSheets[from], aSheets[to]};
        return true;
    });
}

bool OrderSheetRanges(SyntaxTree& aTree, const std::vector<std::string>& aSheets)
{
    return ChangeReferences(aTree, [&](Reference& aReference) {
        if (aReference.sheets.size() != 2)
            return false;
        const std::optional<std::size_t> first = PlaceOf(aSheets, aReference.sheets.front());
        const std::optional<std::size_t> last = PlaceOf(aSheets, aReference.sheets.back());
        if (!first || !last || *first < *last)
            return false;
        // When the order becomes Mar, Feb, Jan, the range Jan:Mar has places 2 and 0 and turns
        // into Mar:Jan; its cells stay as they are.
        std::swap(aReference.sheets.front(), aReference.sheets.back());
        return true;
    });
}

} // namespace wbs::formula
