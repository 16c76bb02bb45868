#pragma once
// The colour palette of a BIFF8 workbook: fonts and cell formats name colours by index; the 56
// entries at indices 8 to 63 may be redefined by a PALETTE record. Colours are 0x00BBGGRR.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace wbs::xls {

constexpr std::uint16_t kFirstPaletteIndex = 8;
constexpr std::size_t kPaletteSize = 56;
constexpr std::uint16_t kSystemText = 0x40;       // window text colour
constexpr std::uint16_t kSystemBackground = 0x41; // window background colour
constexpr std::uint16_t kAutomaticFont = 0x7FFF;  // a font's automatic colour

using PaletteEntries = std::array<std::uint32_t, kPaletteSize>; // the same as wbs::PaletteColours

// The palette a workbook without a PALETTE record uses.
const PaletteEntries& DefaultPalette();

// A palette made for a set of colours: each colour keeps a default entry that already shows it or
// takes over an entry no wanted colour needs. Beyond 56 distinct colours, the later ones map to the
// nearest entry (by squared distance in RGB).
class WorkbookPalette {
public:
    explicit WorkbookPalette(const std::vector<std::uint32_t>& aColours);

    std::uint16_t IndexOf(std::uint32_t aColour) const;
    const PaletteEntries& Entries() const { return mEntries; }

private:
    PaletteEntries mEntries;
    std::map<std::uint32_t, std::uint16_t> mIndex;
    std::uint16_t Nearest(std::uint32_t aColour) const;
};

// The colour a palette index shows when reading; aForFont decides the system colours' meaning.
std::uint32_t ColourOfIndex(const PaletteEntries& aEntries, std::uint16_t aIndex, bool aForFont);

} // namespace wbs::xls
