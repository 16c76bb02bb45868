/*
 * Reads and writes the border lines of a range's cells. A Borders object checks an index and hands
 * out a BorderObject for that part, or, for its own line members, makes one without an index that
 * stands for all four edges. Both routes end in BorderObject::Line, where a put validates the
 * value, turns it into a change and applies it to the edges EdgesOf selects for each cell. A get
 * compares those same edges and answers one value, or null when they differ.
 */
#include "Server/Model/BordersObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeObject.h"
#include "Server/Workbook/ColorPalette.h"

#include <algorithm>

namespace wbs {
namespace {

using com::kGet;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// The default member and Item take the same index and share one case in Call, so Borders(7) and
// Borders.Item(7) answer alike.
constexpr Member kBordersMembers[] = {
    {"_Default", dispid::kDefault, kGet, parameters::kIndex, 1},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Item", dispid::kItem, kGet, parameters::kIndex, 1},
    {"Count", dispid::kCount, kGet},
    {"LineStyle", dispid::kLineStyle, kGet | kPut},
    {"Weight", dispid::kWeight, kGet | kPut},
    {"Color", dispid::kColor, kGet | kPut},
    {"ColorIndex", dispid::kColorIndex, kGet | kPut},
};

constexpr Member kBorderMembers[] = {
    {"Application", dispid::kApplication, kGet},    {"Parent", dispid::kParent, kGet},
    {"LineStyle", dispid::kLineStyle, kGet | kPut}, {"Weight", dispid::kWeight, kGet | kPut},
    {"Color", dispid::kColor, kGet | kPut},         {"ColorIndex", dispid::kColorIndex, kGet | kPut},
};

// XlLineStyle and XlBorderWeight.
constexpr LONG kLineNone = -4142;
constexpr LONG kContinuous = 1;
// The accepted values for LineStyle. The value for no line is among them, which is how a client
// removes a border.
constexpr LONG kLineStyles[] = {kContinuous, -4115, 4, 5, -4118, -4119, 13, kLineNone};
constexpr LONG kWeights[] = {1, 2, -4138, 4};
// The largest colour that fits in three bytes, one per component: 16777215 passes and 16777216 is
// refused.
constexpr LONG kMaxColor = 0xFFFFFF;
// Matches the indexes 7 to 12 that BorderIndex defines; it has to change if that range does.
constexpr LONG kBorderCount = 6; // the edges and inside lines Item answers

constexpr std::array kAllEdges = {BorderEdge::Left, BorderEdge::Top, BorderEdge::Bottom, BorderEdge::Right};

// The enumerator's value is the position in the format's borders array, so the two must keep the
// same order.
BorderLine& LineOf(CellFormat& aFormat, BorderEdge anEdge) { return aFormat.borders[static_cast<std::size_t>(anEdge)]; }

const BorderLine& LineOf(const CellFormat& aFormat, BorderEdge anEdge)
{
    return aFormat.borders[static_cast<std::size_t>(anEdge)];
}

// Lets through only listed values and throws otherwise. Line calls it before any cell is visited,
// so a refused value changes nothing.
LONG Choice(const com::InvokeArguments& anArguments, std::span<const LONG> aChoices)
{
    const LONG value = anArguments.NewLong();
    if (std::ranges::find(aChoices, value) == aChoices.end())
        throw com::Refusal();
    return value;
}

} // namespace

BordersObject::BordersObject(std::shared_ptr<ApplicationState> anApplication,
                             std::shared_ptr<WorkbookDocument> aWorkbook, WorkbookDocument::SheetId aSheet,
                             std::vector<CellArea> anAreas)
    : FormatObject(kBordersMembers, "Borders", std::move(anApplication), std::move(aWorkbook), aSheet,
                   std::move(anAreas))
{}

com::MemberTable BordersObject::MemberList() { return kBordersMembers; }

void BordersObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                         UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetRange(aResult);
    case dispid::kCount: return com::SetLong(aResult, kBorderCount);
    case dispid::kDefault:
    case dispid::kItem: {
        // The range check comes before the cast, so BorderObject only ever sees an enumerator: 6
        // and 13 are refused, 7 to 12 pass.
        const LONG index = anArguments.RequiredLong(0);
        // The diagonals (xlDiagonalDown, xlDiagonalUp) are not kept here.
        if (index < static_cast<LONG>(BorderIndex::EdgeLeft) ||
            index > static_cast<LONG>(BorderIndex::InsideHorizontal))
            throw com::Refusal();
        return com::SetObject(aResult, com::MakeObject<BorderObject>(mApplication, mWorkbook, *mSheet, mAreas,
                                                                     static_cast<BorderIndex>(index)));
    }
    default: {
        // LineStyle, Weight, Color and ColorIndex of the collection are served by a temporary
        // border without an index. The variable owns that object and has to outlive the call to
        // Line, which runs on a plain pointer into it.
        auto all = com::MakeObject<BorderObject>(mApplication, mWorkbook, *mSheet, mAreas, std::nullopt);
        return static_cast<BorderObject*>(com::DispatchObject::ImplementationOf(all.Get()))
            ->Line(aMember.id, anAccess, anArguments, aResult);
    }
    }
}

BorderObject::BorderObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                           WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas,
                           std::optional<BorderIndex> anIndex)
    : FormatObject(kBorderMembers, "Border", std::move(anApplication), std::move(aWorkbook), aSheet,
                   std::move(anAreas)),
      mIndex(anIndex)
{}

com::MemberTable BorderObject::MemberList() { return kBorderMembers; }

void BorderObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                        UniqueVariant& aResult)
{
    if (aMember.id == dispid::kApplication)
        return SetApplication(aResult);
    // The parent of a single border is the range, the same answer Borders gives, not the
    // collection it was taken from.
    if (aMember.id == dispid::kParent)
        return SetRange(aResult);
    Line(aMember.id, anAccess, anArguments, aResult);
}

// Decides per cell, relative to the area given, so in a range of several areas each has its own
// outer edges and inside lines. An empty result means the border does not touch this cell.
std::vector<BorderEdge> BorderObject::EdgesOf(const CellArea& anArea, CellAddress aCell) const
{
    // No index stands for the whole collection: all four edges wherever the cell lies.
    if (!mIndex)
        return {kAllEdges.begin(), kAllEdges.end()};
    std::vector<BorderEdge> edges;
    switch (*mIndex) {
    case BorderIndex::EdgeLeft:
        if (aCell.column == anArea.firstColumn)
            edges.push_back(BorderEdge::Left);
        break;
    case BorderIndex::EdgeRight:
        if (aCell.column == anArea.lastColumn)
            edges.push_back(BorderEdge::Right);
        break;
    case BorderIndex::EdgeTop:
        if (aCell.row == anArea.firstRow)
            edges.push_back(BorderEdge::Top);
        break;
    case BorderIndex::EdgeBottom:
        if (aCell.row == anArea.lastRow)
            edges.push_back(BorderEdge::Bottom);
        break;
    // In an area of columns 2 to 4, column 2 gets its right edge, column 3 both and column 4 its
    // left edge, so the outer sides stay untouched. An area one column wide has no inside line and
    // yields nothing.
    case BorderIndex::InsideVertical:
        // A line between two columns is the right edge of one cell and the left edge of the next.
        if (aCell.column > anArea.firstColumn)
            edges.push_back(BorderEdge::Left);
        if (aCell.column < anArea.lastColumn)
            edges.push_back(BorderEdge::Right);
        break;
    case BorderIndex::InsideHorizontal:
        if (aCell.row > anArea.firstRow)
            edges.push_back(BorderEdge::Top);
        if (aCell.row < anArea.lastRow)
            edges.push_back(BorderEdge::Bottom);
        break;
    }
    return edges;
}

void BorderObject::Line(DISPID aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                        UniqueVariant& aResult)
{
    // The value is read and checked once, up front, and kept in a function that is then run on
    // each covered edge. A refusal therefore comes before the first cell is changed.
    if (anAccess == com::kPut) {
        // A weight or a colour given to an edge without a line draws a continuous one.
        std::function<void(BorderLine&)> change;
        switch (aMember) {
        case dispid::kLineStyle: {
            const LONG style = Choice(anArguments, kLineStyles);
            // Sets the style alone: removing a line leaves its weight and colour stored in the
            // format.
            change = [style](BorderLine& aLine) { aLine.lineStyle = style; };
            break;
        }
        case dispid::kWeight: {
            const LONG weight = Choice(anArguments, kWeights);
            change = [weight](BorderLine& aLine) {
                aLine.weight = weight;
                if (aLine.lineStyle == kLineNone)
                    aLine.lineStyle = kContinuous;
            };
            break;
        }
        // Handles both Color and ColorIndex. Color takes the number itself after the range check,
        // while ColorIndex is translated, automatic becoming black and other values going through
        // ColourOfIndex. Either way a plain colour is stored, not the index.
        default: {
            LONG value = anArguments.NewLong();
            if (aMember == dispid::kColor && (value < 0 || value > kMaxColor))
                throw com::Refusal();
            const std::uint32_t color = aMember == dispid::kColor       ? static_cast<std::uint32_t>(value)
                                        : value == kColorIndexAutomatic ? 0x000000
                                                                        : ColourOfIndex(value);
            change = [color](BorderLine& aLine) {
                aLine.color = color;
                if (aLine.lineStyle == kLineNone)
                    aLine.lineStyle = kContinuous;
            };
            break;
        }
        }
        // The lambda refers to the local function object by reference, so ChangeEach has to finish
        // with it before returning.
        return ChangeEach([&](CellFormat& aFormat, const CellArea& anArea, CellAddress aCell) {
            for (BorderEdge edge : EdgesOf(anArea, aCell))
                change(LineOf(aFormat, edge));
        });
    }
    // The value the covered edges of the first area share, VT_NULL when they differ.
    const CellArea& area = mAreas.front();
    // The loops below visit cells one at a time, so the size of the area is checked before they
    // start.
    CheckCellLimit(area);
    const std::uint32_t sheet = SheetIndex();
    std::optional<LONG> common;
    bool mixed = false;
    // Both loops also test the mixed flag, so the search ends soon after the first difference is
    // found.
    for (std::uint32_t row = area.firstRow; row <= area.lastRow && !mixed; ++row)
        for (std::uint32_t column = area.firstColumn; column <= area.lastColumn && !mixed; ++column) {
            const CellFormat& format = mWorkbook->FormatOf(sheet, CellAddress{row, column});
            for (BorderEdge edge : EdgesOf(area, CellAddress{row, column})) {
                const BorderLine& line = LineOf(format, edge);
                // Edges without a line take part too, with the weight and colour they have stored.
                // ColorIndex is worked out from the stored colour as the nearest palette entry.
                const LONG value = aMember == dispid::kLineStyle ? line.lineStyle
                                   : aMember == dispid::kWeight  ? line.weight
                                   : aMember == dispid::kColor   ? static_cast<LONG>(line.color)
                                                                 : NearestPaletteIndex(line.color);
                if (!common)
                    common = value;
                else if (*common != value)
                    mixed = true;
            }
        }
    // Nothing in common also covers the case where no edge was looked at, such as the inside
    // vertical lines of a single column.
    if (mixed || !common)
        return com::SetNull(aResult);
    // Color is answered as a floating-point number, the other three as a long.
    if (aMember == dispid::kColor)
        return com::SetNumber(aResult, *common);
    com::SetLong(aResult, *common);
}

} // namespace wbs
