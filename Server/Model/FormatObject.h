#pragma once
// The base of the objects that stand for the formats of a range's cells (Font, Interior,
// Borders, Border): the range's areas, and reading and changing the cells' formats. A property
// reads from the first area, VT_NULL when its cells differ, and writes to every area.

#include "Server/Model/ModelObject.h"
#include "Server/Workbook/CellArea.h"

#include <functional>
#include <optional>
#include <vector>

namespace wbs {

class FormatObject : public ModelObject {
protected:
    FormatObject(com::MemberTable aMembers, std::string_view aClassName,
                 std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                 WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas);

    // Gives every cell of every area the format aChange makes of its own.
    void Change(const std::function<void(CellFormat&, Font&)>& aChange);
    // The same where the change depends on the cell's place in its area (a border's edges).
    void ChangeEach(const std::function<void(CellFormat&, const CellArea&, CellAddress)>& aChange);
    // The one value aRead gives for every cell of the first area, or nothing when they differ.
    template <class T>
    std::optional<T> Common(const std::function<T(const CellFormat&, const Font&)>& aRead) const
    {
        std::optional<T> common;
        bool mixed = false;
        mWorkbook->VisitFormats(SheetIndex(), mAreas.front(), [&](const CellFormat& aFormat, const Font& aFont) {
            T value = aRead(aFormat, aFont);
            if (!common)
                common = std::move(value);
            else if (!(*common == value))
                mixed = true;
        });
        return mixed ? std::nullopt : common;
    }
    // The range these formats belong to (the Parent member).
    void SetRange(quillmark::ole::UniqueVariant& aResult) const;

    std::vector<CellArea> mAreas;
};

// A Long the cells share, or VT_NULL.
void SetCommonLong(quillmark::ole::UniqueVariant& aResult, const std::optional<std::int32_t>& aValue);

// ColorIndex as the application reads and writes it: 1 to 56 on the palette.
inline constexpr LONG kColorIndexNone = -4142;      // xlColorIndexNone
inline constexpr LONG kColorIndexAutomatic = -4105; // xlColorIndexAutomatic
// The colour of a ColorIndex written; refused outside 1 to 56.
std::uint32_t ColourOfIndex(LONG anIndex);

} // namespace wbs
