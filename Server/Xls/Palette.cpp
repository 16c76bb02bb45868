/*
 * Fits a workbook's colours into the 56 redefinable palette entries and turns palette indices back
 * into colours. The WorkbookPalette constructor starts from the default palette, first lets wanted
 * colours claim entries that already show them, then overwrites unclaimed entries with the rest.
 * IndexOf answers from the map built there and falls back to the nearest entry, while
 * ColourOfIndex serves the reading side with whatever entries it is given.
 */
#include "Server/Xls/Palette.h"

#include "Server/Workbook/ColorPalette.h"

#include <limits>
#include <set>

namespace wbs::xls {
namespace {

// Red sits in the lowest byte, so Rgb(255, 0, 0) is 0x000000FF.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// The eight fixed colours at indices 0 to 7.
constexpr std::array<std::uint32_t, 8> kFixedColours = {
    Rgb(0, 0, 0),   Rgb(255, 255, 255), Rgb(255, 0, 0),   Rgb(0, 255, 0),
    Rgb(0, 0, 255), Rgb(255, 255, 0),   Rgb(255, 0, 255), Rgb(0, 255, 255),
};

// Squared differences summed over the three bytes; the largest result, black against white, is 3 *
// 255 * 255 = 195075, so nothing overflows.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t total = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        total += static_cast<std::uint32_t>(d * d);
    }
    return total;
}

} // namespace

// The application's own palette, which the object model's ColorIndex names too.
const PaletteEntries& DefaultPalette() { return DefaultPaletteColours(); }

WorkbookPalette::WorkbookPalette(const std::vector<std::uint32_t>& aColours) : mEntries(DefaultPalette())
{
    std::vector<bool> taken(kPaletteSize, false);
    // Placing these waits until every colour has been matched, or one could overwrite an entry
    // that a later colour matches. If entry 55 is claimed, the first homeless colour gets entry
    // 54, which is index 62.
    std::vector<std::uint32_t> homeless;
    std::set<std::uint32_t> seen;
    for (const std::uint32_t colour : aColours) {
        if (!seen.insert(colour).second)
            continue;
        std::size_t slot = kPaletteSize;
        for (std::size_t i = 0; i < kPaletteSize && slot == kPaletteSize; ++i)
            if (!taken[i] && mEntries[i] == colour)
                slot = i;
        if (slot == kPaletteSize) {
            homeless.push_back(colour);
            continue;
        }
        taken[slot] = true;
        mIndex[colour] = static_cast<std::uint16_t>(kFirstPaletteIndex + slot);
    }
    // Colours the default palette lacks take over entries from the end, which hold the least used
    // defaults; the first entries (black, white, the primaries) stay for other programs' sake.
    std::size_t next = kPaletteSize;
    for (const std::uint32_t colour : homeless) {
        while (next > 0 && taken[next - 1])
            --next;
        // Every entry is claimed: the remaining colours stay out of mIndex, and IndexOf sends them
        // to Nearest.
        if (next == 0)
            break;
        --next;
        taken[next] = true;
        mEntries[next] = colour;
        mIndex[colour] = static_cast<std::uint16_t>(kFirstPaletteIndex + next);
    }
}

std::uint16_t WorkbookPalette::Nearest(std::uint32_t aColour) const
{
    std::size_t best = 0;
    std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
        const std::uint32_t d = Distance(mEntries[i], aColour);
        // The strict comparison gives a tie to the lowest index.
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return static_cast<std::uint16_t>(kFirstPaletteIndex + best);
}

std::uint16_t WorkbookPalette::IndexOf(std::uint32_t aColour) const
{
    const auto found = mIndex.find(aColour);
    return found != mIndex.end() ? found->second : Nearest(aColour);
}

std::uint32_t ColourOfIndex(const PaletteEntries& aEntries, std::uint16_t aIndex, bool aForFont)
{
    // The ranges are tested in ascending order, so the subtraction below cannot wrap: index 10
    // reads aEntries[2].
    if (aIndex < kFirstPaletteIndex)
        return kFixedColours[aIndex];
    if (aIndex < kFirstPaletteIndex + kPaletteSize)
        return aEntries[aIndex - kFirstPaletteIndex];
    if (aIndex == kSystemText || aIndex == kAutomaticFont)
        return Rgb(0, 0, 0);
    if (aIndex == kSystemBackground)
        return Rgb(255, 255, 255);
    return aForFont ? Rgb(0, 0, 0) : Rgb(255, 255, 255); // other system colours: the usual ones
}

} // namespace wbs::xls
