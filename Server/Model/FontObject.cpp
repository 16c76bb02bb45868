/*
 * Reads and changes the font of the cells in one or more areas. Call answers Application and
 * Parent itself and splits the rest into Get and Put. Get reduces the cells' fonts to the one
 * property asked for and answers it if they agree. Put converts and checks the new value first and
 * then passes Change a small function that sets one field of a font, so a refused value leaves the
 * fonts as they were.
 */
#include "Server/Model/FontObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Model/DispIds.h"
#include "Server/Workbook/ColorPalette.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace wbs {
namespace {

using com::kGet;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kFontMembers[] = {
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Bold", dispid::kBold, kGet | kPut},
    {"Italic", dispid::kItalic, kGet | kPut},
    {"Underline", dispid::kUnderline, kGet | kPut},
    {"Size", dispid::kSize, kGet | kPut},
    {"Name", dispid::kName, kGet | kPut},
    {"Color", dispid::kColor, kGet | kPut},
    {"ColorIndex", dispid::kColorIndex, kGet | kPut},
};

// Both bounds are allowed sizes, in points.
constexpr double kMinFontSize = 1;
constexpr double kMaxFontSize = 409;
constexpr LONG kMaxColor = 0xFFFFFF;
// XlUnderlineStyle: none, single, double, single accounting, double accounting.
constexpr LONG kUnderlineNone = -4142;
constexpr LONG kUnderlineSingle = 2;
// The full list of styles Put accepts; a number outside it is refused.
constexpr LONG kUnderlines[] = {kUnderlineNone, kUnderlineSingle, -4119, 4, 5};

using FontProperty = std::variant<bool, double, std::string, LONG>;

// The alternative chosen here decides the type the client receives, since SetProperty goes by it:
// bool, double, text or LONG. The default branch is the name, the last member that Call lets
// through to Get.
FontProperty PropertyOf(const Font& aFont, DISPID aMember)
{
    switch (aMember) {
    case dispid::kBold: return aFont.bold;
    case dispid::kItalic: return aFont.italic;
    case dispid::kSize: return aFont.sizePoints;
    // Cast to double, so the colour is answered as a number and not through the LONG alternative
    // used for codes.
    case dispid::kColor: return static_cast<double>(aFont.color);
    // Worked out from the stored colour, as no index is kept. Two cells with different colours can
    // therefore agree on ColorIndex while their Color reads as mixed, if the same palette entry is
    // nearest to both.
    case dispid::kColorIndex: return static_cast<LONG>(NearestPaletteIndex(aFont.color));
    case dispid::kUnderline: return static_cast<LONG>(aFont.underline);
    default: return aFont.name;
    }
}

void SetProperty(UniqueVariant& aResult, const FontProperty& aValue)
{
    if (const bool* flag = std::get_if<bool>(&aValue))
        com::SetBool(aResult, *flag);
    else if (const double* number = std::get_if<double>(&aValue))
        com::SetNumber(aResult, *number);
    else if (const LONG* code = std::get_if<LONG>(&aValue))
        com::SetLong(aResult, *code);
    else
        com::SetText(aResult, std::get<std::string>(aValue));
}

} // namespace

FontObject::FontObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                       WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas)
    : FormatObject(kFontMembers, "Font", std::move(anApplication), std::move(aWorkbook), aSheet, std::move(anAreas))
{}

com::MemberTable FontObject::MemberList() { return kFontMembers; }

void FontObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                      UniqueVariant& aResult)
{
    if (aMember.id == dispid::kApplication)
        return SetApplication(aResult);
    if (aMember.id == dispid::kParent)
        return SetRange(aResult);
    if (anAccess == kPut)
        Put(aMember.id, anArguments);
    else
        Get(aMember.id, aResult);
}

// A property whose cells differ reads VT_NULL.
void FontObject::Get(DISPID aMember, UniqueVariant& aResult) const
{
    // Cells are compared by the requested property alone: fonts that differ in size still give a
    // common Bold.
    const std::optional<FontProperty> common =
        Common<FontProperty>([aMember](const CellFormat&, const Font& aFont) { return PropertyOf(aFont, aMember); });
    if (!common)
        com::SetNull(aResult);
    else
        SetProperty(aResult, *common);
}

void FontObject::Put(DISPID aMember, const com::InvokeArguments& anArguments)
{
    switch (aMember) {
    case dispid::kBold: {
        const bool bold = anArguments.NewBool();
        return Change([bold](CellFormat&, Font& aFont) { aFont.bold = bold; });
    }
    case dispid::kItalic: {
        const bool italic = anArguments.NewBool();
        return Change([italic](CellFormat&, Font& aFont) { aFont.italic = italic; });
    }
    case dispid::kUnderline: {
        // True and False stand for a single underline and none, as the application takes them.
        const VARIANT given = anArguments.NewValue();
        // The type is looked at before any conversion, because True and False as numbers are -1
        // and 0, neither of which is in kUnderlines. So True sets 2 and False sets -4142, while
        // other types go through NewLong.
        const LONG style = given.vt == VT_BOOL ? (given.boolVal != VARIANT_FALSE ? kUnderlineSingle : kUnderlineNone)
                                               : anArguments.NewLong();
        if (std::ranges::find(kUnderlines, style) == std::end(kUnderlines))
            throw com::Refusal();
        return Change([style](CellFormat&, Font& aFont) { aFont.underline = style; });
    }
    case dispid::kSize: {
        const double size = anArguments.NewDouble();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(size >= kMinFontSize && size <= kMaxFontSize))
            throw com::Refusal();
        return Change([size](CellFormat&, Font& aFont) { aFont.sizePoints = size; });
    }
    case dispid::kColor: {
        const LONG color = anArguments.NewLong();
        // The colour must fit in 24 bits; refusing negatives here also keeps the cast to unsigned
        // below from changing the value.
        if (color < 0 || color > kMaxColor)
            throw com::Refusal();
        return Change([color](CellFormat&, Font& aFont) { aFont.color = static_cast<std::uint32_t>(color); });
    }
    case dispid::kColorIndex: {
        // Automatic is the font's usual black.
        const LONG index = anArguments.NewLong();
        // Automatic is tested first because it is not a palette position. Either way the resulting
        // colour is stored and not the index, so a later read of ColorIndex is worked out afresh
        // from that colour.
        const std::uint32_t color = index == kColorIndexAutomatic ? 0x000000 : ColourOfIndex(index);
        return Change([color](CellFormat&, Font& aFont) { aFont.color = color; });
    }
    default: {
        // Name arrives here, being the one writable member without a case above. An empty name is
        // refused.
        const std::string name = anArguments.NewText();
        if (name.empty())
            throw com::Refusal();
        // The lambda refers to the local name, not to a copy, so it must run before this function
        // returns.
        return Change([&name](CellFormat&, Font& aFont) { aFont.name = name; });
    }
    }
}

} // namespace wbs
