/*
 * Reads and writes the fill of a range's cells through three properties, Color, ColorIndex and
 * Pattern, that share two stored fields: whether a cell has a fill, and its colour. Call handles
 * both directions, and a write is checked before it reaches the cells through Fill or Change.
 * Reads go through Common, so they reflect the first area and give Null when its cells differ.
 */
#include "Server/Model/InteriorObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Workbook/ColorPalette.h"

namespace wbs {
namespace {

using com::kGet;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kInteriorMembers[] = {
    {"Application", dispid::kApplication, kGet}, {"Parent", dispid::kParent, kGet},
    {"Color", dispid::kColor, kGet | kPut},      {"ColorIndex", dispid::kColorIndex, kGet | kPut},
    {"Pattern", dispid::kPattern, kGet | kPut},
};

constexpr LONG kMaxColor = 0xFFFFFF;
// The same value as white, so Color alone cannot tell an unfilled cell from a white one;
// hasInterior does.
constexpr std::uint32_t kNoFill = 0xFFFFFF;
// XlPattern: a solid fill, none, or the automatic (solid) one; the hatched patterns are not kept here.
constexpr LONG kPatternSolid = 1;
constexpr LONG kPatternNone = -4142;
constexpr LONG kPatternAutomatic = -4105;

} // namespace

InteriorObject::InteriorObject(std::shared_ptr<ApplicationState> anApplication,
                               std::shared_ptr<WorkbookDocument> aWorkbook, WorkbookDocument::SheetId aSheet,
                               std::vector<CellArea> anAreas)
    : FormatObject(kInteriorMembers, "Interior", std::move(anApplication), std::move(aWorkbook), aSheet,
                   std::move(anAreas))
{}

com::MemberTable InteriorObject::MemberList() { return kInteriorMembers; }

// A solid fill of a colour, or none.
void InteriorObject::Fill(std::optional<std::uint32_t> aColour)
{
    Change([aColour](CellFormat& aFormat, Font&) {
        // Removing a fill also resets the stored colour to white, so making the cell solid again
        // later through Pattern starts from white and not from its former colour.
        aFormat.hasInterior = aColour.has_value();
        aFormat.interiorColor = aColour.value_or(kNoFill);
    });
}

void InteriorObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                          UniqueVariant& aResult)
{
    const bool put = anAccess == kPut;
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetRange(aResult);
    case dispid::kColor: {
        if (put) {
            const LONG color = anArguments.NewLong();
            // The range is checked before the cast to unsigned, which would turn -1 into
            // 0xFFFFFFFF.
            if (color < 0 || color > kMaxColor)
                throw com::Refusal();
            return Fill(static_cast<std::uint32_t>(color));
        }
        // Unfilled cells take part as white: one unfilled and one white cell agree, and Color
        // reads 16777215.
        const auto common = Common<std::uint32_t>([](const CellFormat& aFormat, const Font&) {
            return aFormat.hasInterior ? aFormat.interiorColor : kNoFill;
        });
        return common ? com::SetNumber(aResult, *common) : com::SetNull(aResult);
    }
    case dispid::kColorIndex: {
        if (put) {
            const LONG index = anArguments.NewLong();
            // These two must be caught before ColourOfIndex, which refuses whatever lies outside 1
            // to 56. Both remove the fill.
            if (index == kColorIndexNone || index == kColorIndexAutomatic)
                return Fill(std::nullopt);
            return Fill(ColourOfIndex(index));
        }
        // The comparison is between palette indexes, not colours, so cells of different colours
        // nearest to the same entry still share one ColorIndex.
        return SetCommonLong(aResult, Common<std::int32_t>([](const CellFormat& aFormat, const Font&) {
                                 return aFormat.hasInterior ? NearestPaletteIndex(aFormat.interiorColor)
                                                            : kColorIndexNone;
                             }));
    }
    // Pattern is the one member of the table left for this branch.
    default: {
        if (put) {
            const LONG pattern = anArguments.NewLong();
            if (pattern == kPatternNone)
                return Fill(std::nullopt);
            if (pattern != kPatternSolid && pattern != kPatternAutomatic)
                throw com::Refusal();
            // A solid fill keeps the colour a cell had, white where it had none.
            return Change([](CellFormat& aFormat, Font&) { aFormat.hasInterior = true; });
        }
        // Here an unfilled and a white cell differ, as -4142 and 1, so the pair that shares a
        // Color reads Null.
        return SetCommonLong(aResult, Common<std::int32_t>([](const CellFormat& aFormat, const Font&) {
                                 return aFormat.hasInterior ? kPatternSolid : kPatternNone;
                             }));
    }
    }
}

} // namespace wbs
