#include "Server/Model/FontObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/RangeObject.h"

#include <optional>
#include <variant>

namespace wbs {
namespace {

using com::kGet;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kFontMembers[] = {
    {"Bold", dispid::kBold, kGet | kPut},
    {"Size", dispid::kSize, kGet | kPut},
    {"Color", dispid::kColor, kGet | kPut},
    {"Italic", dispid::kItalic, kGet | kPut},
    {"Name", dispid::kName, kGet | kPut},
};

constexpr double kMinFontSize = 1;
constexpr double kMaxFontSize = 409;
constexpr LONG kMaxColor = 0xFFFFFF;

using FontProperty = std::variant<bool, double, std::string>;

FontProperty PropertyOf(const Font& aFont, DISPID aMember)
{
    switch (aMember) {
    case dispid::kBold: return aFont.bold;
    case dispid::kItalic: return aFont.italic;
    case dispid::kSize: return aFont.sizePoints;
    case dispid::kColor: return static_cast<double>(aFont.color);
    default: return aFont.name;
    }
}

void SetProperty(UniqueVariant& aResult, const FontProperty& aValue)
{
    if (const bool* flag = std::get_if<bool>(&aValue))
        com::SetBool(aResult, *flag);
    else if (const double* number = std::get_if<double>(&aValue))
        com::SetNumber(aResult, *number);
    else
        com::SetText(aResult, std::get<std::string>(aValue));
}

} // namespace

FontObject::FontObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                       std::uint32_t aSheet, CellArea anArea)
    : ModelObject(kFontMembers, "Font", std::move(anApplication), std::move(aWorkbook)), mSheet(aSheet), mArea(anArea)
{
}

void FontObject::Call(const Member& aMember, com::MemberAccess anAccess,
                      const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    if (anAccess == kPut)
        Put(aMember.id, anArguments);
    else
        Get(aMember.id, aResult);
}

void FontObject::Get(DISPID aMember, UniqueVariant& aResult) const
{
    std::optional<FontProperty> common;
    bool mixed = false;
    mWorkbook->VisitFormats(mSheet, mArea, [&](const CellFormat&, const Font& aFont) {
        const FontProperty value = PropertyOf(aFont, aMember);
        if (!common)
            common = value;
        else if (*common != value)
            mixed = true;
    });
    if (mixed || !common)
        com::SetNull(aResult);
    else
        SetProperty(aResult, *common);
}

void FontObject::Put(DISPID aMember, const com::InvokeArguments& anArguments)
{
    CheckCellLimit(mArea);
    switch (aMember) {
    case dispid::kBold: {
        const bool bold = anArguments.NewBool();
        return mWorkbook->ChangeFormats(mSheet, mArea, [bold](CellFormat&, Font& aFont) { aFont.bold = bold; });
    }
    case dispid::kItalic: {
        const bool italic = anArguments.NewBool();
        return mWorkbook->ChangeFormats(mSheet, mArea, [italic](CellFormat&, Font& aFont) { aFont.italic = italic; });
    }
    case dispid::kSize: {
        const double size = anArguments.NewDouble();
        if (!(size >= kMinFontSize && size <= kMaxFontSize))
            throw com::Refusal();
        return mWorkbook->ChangeFormats(mSheet, mArea, [size](CellFormat&, Font& aFont) { aFont.sizePoints = size; });
    }
    case dispid::kColor: {
        const LONG color = anArguments.NewLong();
        if (color < 0 || color > kMaxColor)
            throw com::Refusal();
        return mWorkbook->ChangeFormats(mSheet, mArea, [color](CellFormat&, Font& aFont) {
            aFont.color = static_cast<std::uint32_t>(color);
        });
    }
    default: {
        const std::string name = anArguments.NewText();
        if (name.empty())
            throw com::Refusal();
        return mWorkbook->ChangeFormats(mSheet, mArea, [&name](CellFormat&, Font& aFont) { aFont.name = name; });
    }
    }
}

} // namespace wbs
