#pragma once
// Borders: the lines around and between a range's cells. The collection's own LineStyle, Weight,
// Color and ColorIndex are every edge of every cell; Borders(xlEdgeLeft...) is one Border: an
// outer edge of the range or the lines inside it (xlInsideVertical, xlInsideHorizontal).

#include "Server/Model/FormatObject.h"

namespace wbs {

// The application's XlBordersIndex, with the part of each cell it covers.
enum class BorderIndex : LONG {
    EdgeLeft = 7,
    EdgeTop = 8,
    EdgeBottom = 9,
    EdgeRight = 10,
    InsideVertical = 11,
    InsideHorizontal = 12,
};

class BordersObject final : public FormatObject {
public:
    BordersObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                  WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas);

    static com::MemberTable MemberList();

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
};

class BorderObject final : public FormatObject {
public:
    // Without an index, every edge of every cell (what the Borders collection's members change).
    BorderObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                 WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas, std::optional<BorderIndex> anIndex);

    static com::MemberTable MemberList();

    // The line members, shared with the Borders collection.
    void Line(DISPID aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    // The edges of a cell of anArea that this border covers.
    std::vector<BorderEdge> EdgesOf(const CellArea& anArea, CellAddress aCell) const;

    std::optional<BorderIndex> mIndex;
};

} // namespace wbs
