#pragma once
// The model's fonts and formats made from the file's FONT and XF records.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/CellStyleCodes.h"
#include "Server/Xls/RecordReader.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <algorithm>
#include <map>

namespace wbs::xls {

// The model's fonts and formats: BIFF font 0 and the default cell format come first, then each
// cell format of the file in file order, with the fonts they use. A cell naming a style format
// (which well-formed files never do) gets a model format made for it when met.
class FormatMapping {
public:
    FormatMapping(const Globals& aGlobals, WorkbookData& aWorkbook) : FGlobals(aGlobals), FWorkbook(aWorkbook) {
        if (aGlobals.fonts.empty()) Damaged("the workbook defines no font");
        std::size_t defaultXf = 15;
        if (aGlobals.xfs.size() <= defaultXf) {
            // Too few formats for the usual layout: the first cell format is the default.
            const auto cellXf = std::find_if(aGlobals.xfs.begin(), aGlobals.xfs.end(), [](const RawXf& x) { return !x.isStyle; });
            defaultXf = static_cast<std::size_t>(cellXf - aGlobals.xfs.begin());
        }
        FWorkbook.fonts.assign(1, ResolvedFont(0));
        FFontMap[0] = 0;
        FWorkbook.formats.assign(1, defaultXf < aGlobals.xfs.size() ? Resolved(aGlobals.xfs[defaultXf]) : CellFormat{});
        FNumbers.assign(aGlobals.xfs.size(), kUnmapped);
        if (defaultXf < aGlobals.xfs.size()) FNumbers[defaultXf] = 0;
        for (std::size_t xf = 0; xf < aGlobals.xfs.size(); ++xf)
            if (!aGlobals.xfs[xf].isStyle && FNumbers[xf] == kUnmapped) FNumbers[xf] = Add(aGlobals.xfs[xf]);
    }

    std::uint32_t FormatOf(std::uint16_t aXf, const RecordCursor& aCursor) {
        if (aXf >= FNumbers.size()) {
            if (FGlobals.xfs.empty()) return 0; // a file without formats: everything is the default
            aCursor.Fail("names the cell format " + std::to_string(aXf) + ", which does not exist");
        }
        if (FNumbers[aXf] == kUnmapped) FNumbers[aXf] = Add(FGlobals.xfs[aXf]);
        return FNumbers[aXf];
    }

private:
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
    const Globals& FGlobals;
    WorkbookData& FWorkbook;
    std::vector<std::uint32_t> FNumbers; // model format by XF index
    std::map<std::size_t, std::uint32_t> FFontMap;

    std::uint32_t Add(const RawXf& aXf) {
        FWorkbook.formats.push_back(Resolved(aXf));
        return static_cast<std::uint32_t>(FWorkbook.formats.size() - 1);
    }

    Font ResolvedFont(std::size_t aRaw) const {
        Font font = FGlobals.fonts[aRaw].font;
        font.color = ColourOfIndex(FGlobals.palette, FGlobals.fonts[aRaw].colourIndex, true);
        return font;
    }

    std::uint32_t ModelFont(std::uint16_t aNumber) {
        const std::size_t raw = aNumber < 4 ? aNumber : aNumber - 1u; // font numbers skip 4
        if (aNumber == 4 || raw >= FGlobals.fonts.size()) Damaged("a cell format names the font " + std::to_string(aNumber) + ", which does not exist");
        const auto found = FFontMap.find(raw);
        if (found != FFontMap.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(FWorkbook.fonts.size());
        FWorkbook.fonts.push_back(ResolvedFont(raw));
        FFontMap[raw] = index;
        return index;
    }

    CellFormat Resolved(const RawXf& aXf) {
        CellFormat format;
        format.font = ModelFont(aXf.font);
        if (aXf.pattern != 0) {
            format.hasInterior = true;
            format.interiorColor = ColourOfIndex(FGlobals.palette, aXf.patternColour, false);
        }
        // A number that names no format of the file and no built-in one shows in General.
        if (const auto own = FGlobals.numberFormats.find(aXf.numberFormat); own != FGlobals.numberFormats.end())
            format.numberFormat = own->second;
        else if (const auto builtIn = BuiltInNumberFormat(aXf.numberFormat))
            format.numberFormat = std::string(*builtIn);
        ReadAlignment(aXf.alignment, format);
        const auto line = [&](BorderEdge anEdge, std::uint32_t aStyle, std::uint32_t aColour) {
            BorderLine& border = format.borders[static_cast<std::size_t>(anEdge)];
            ReadBorderStyle(static_cast<std::uint8_t>(aStyle & 0x0F), border);
            border.color = border.lineStyle == BorderLine{}.lineStyle ? 0 : ColourOfIndex(FGlobals.palette, static_cast<std::uint16_t>(aColour & 0x7F), true);
        };
        line(BorderEdge::Left, aXf.borders, aXf.borders >> 16);
        line(BorderEdge::Right, aXf.borders >> 4, aXf.borders >> 23);
        line(BorderEdge::Top, aXf.borders >> 8, aXf.moreBorders);
        line(BorderEdge::Bottom, aXf.borders >> 12, aXf.moreBorders >> 7);
        return format;
    }
};

} // namespace wbs::xls
