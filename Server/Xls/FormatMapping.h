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
    FormatMapping(const Globals& aGlobals, WorkbookData& aWorkbook) : mGlobals(aGlobals), mWorkbook(aWorkbook)
    {
        if (aGlobals.fonts.empty())
            Damaged("the workbook defines no font");
        std::size_t defaultXf = 15;
        if (aGlobals.xfs.size() <= defaultXf) {
            // Too few formats for the usual layout: the first cell format is the default.
            const auto cellXf =
                std::find_if(aGlobals.xfs.begin(), aGlobals.xfs.end(), [](const RawXf& x) { return !x.isStyle; });
            defaultXf = static_cast<std::size_t>(cellXf - aGlobals.xfs.begin());
        }
        mWorkbook.fonts.assign(1, ResolvedFont(0));
        mFontMap[0] = 0;
        mWorkbook.formats.assign(1, defaultXf < aGlobals.xfs.size() ? Resolved(aGlobals.xfs[defaultXf]) : CellFormat{});
        mNumbers.assign(aGlobals.xfs.size(), kUnmapped);
        if (defaultXf < aGlobals.xfs.size())
            mNumbers[defaultXf] = 0;
        for (std::size_t xf = 0; xf < aGlobals.xfs.size(); ++xf)
            if (!aGlobals.xfs[xf].isStyle && mNumbers[xf] == kUnmapped)
                mNumbers[xf] = Add(aGlobals.xfs[xf]);
    }

    std::uint32_t FormatOf(std::uint16_t aXf, const RecordCursor& aCursor)
    {
        if (aXf >= mNumbers.size()) {
            if (mGlobals.xfs.empty())
                return 0; // a file without formats: everything is the default
            aCursor.Fail("names the cell format " + std::to_string(aXf) + ", which does not exist");
        }
        if (mNumbers[aXf] == kUnmapped)
            mNumbers[aXf] = Add(mGlobals.xfs[aXf]);
        return mNumbers[aXf];
    }

private:
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
    const Globals& mGlobals;
    WorkbookData& mWorkbook;
    std::vector<std::uint32_t> mNumbers; // model format by XF index
    std::map<std::size_t, std::uint32_t> mFontMap;

    std::uint32_t Add(const RawXf& aXf)
    {
        mWorkbook.formats.push_back(Resolved(aXf));
        return static_cast<std::uint32_t>(mWorkbook.formats.size() - 1);
    }

    Font ResolvedFont(std::size_t aRaw) const
    {
        Font font = mGlobals.fonts[aRaw].font;
        font.color = ColourOfIndex(mGlobals.palette, mGlobals.fonts[aRaw].colourIndex, true);
        return font;
    }

    std::uint32_t ModelFont(std::uint16_t aNumber)
    {
        const std::size_t raw = aNumber < 4 ? aNumber : aNumber - 1u; // font numbers skip 4
        if (aNumber == 4 || raw >= mGlobals.fonts.size())
            Damaged("a cell format names the font " + std::to_string(aNumber) + ", which does not exist");
        const auto found = mFontMap.find(raw);
        if (found != mFontMap.end())
            return found->second;
        const auto index = static_cast<std::uint32_t>(mWorkbook.fonts.size());
        mWorkbook.fonts.push_back(ResolvedFont(raw));
        mFontMap[raw] = index;
        return index;
    }

    CellFormat Resolved(const RawXf& aXf)
    {
        CellFormat format;
        format.font = ModelFont(aXf.font);
        if (aXf.pattern != 0) {
            format.hasInterior = true;
            format.interiorColor = ColourOfIndex(mGlobals.palette, aXf.patternColour, false);
        }
        // A number that names no format of the file and no built-in one shows in General.
        if (const auto own = mGlobals.numberFormats.find(aXf.numberFormat); own != mGlobals.numberFormats.end())
            format.numberFormat = own->second;
        else if (const auto builtIn = BuiltInNumberFormat(aXf.numberFormat))
            format.numberFormat = std::string(*builtIn);
        ReadAlignment(aXf.alignment, format);
        const auto line = [&](BorderEdge anEdge, std::uint32_t aStyle, std::uint32_t aColour) {
            BorderLine& border = format.borders[static_cast<std::size_t>(anEdge)];
            ReadBorderStyle(static_cast<std::uint8_t>(aStyle & 0x0F), border);
            border.color = border.lineStyle == BorderLine{}.lineStyle
                               ? 0
                               : ColourOfIndex(mGlobals.palette, static_cast<std::uint16_t>(aColour & 0x7F), true);
        };
        line(BorderEdge::Left, aXf.borders, aXf.borders >> 16);
        line(BorderEdge::Right, aXf.borders >> 4, aXf.borders >> 23);
        line(BorderEdge::Top, aXf.borders >> 8, aXf.moreBorders);
        line(BorderEdge::Bottom, aXf.borders >> 12, aXf.moreBorders >> 7);
        return format;
    }
};

} // namespace wbs::xls
