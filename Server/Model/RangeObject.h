#pragma once
// Range: one or more rectangles of cells on one worksheet ("A1:C3,E5"). Its values, formulas and
// texts (one cell as a value, several as an array), its formats, its size and place, the
// ranges around it (Offset, Resize, End, CurrentRegion, EntireRow...), its Font, Interior
// and Borders, and its cells' comments. Most members answer for the first area and write to all of them, as the
// application's do.

#include "Server/Workbook/CellArea.h"
#include "Server/Model/ModelObject.h"
#include "Server/Model/RangeValues.h"

#include <vector>

namespace wbs {

// How Count, Item and For Each count: the cells, or the rows or columns the range was asked for as.
enum class RangeCounting { Cells, Rows, Columns };

class RangeObject final : public ModelObject {
public:
    RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                WorkbookDocument::SheetId aSheet, CellArea anArea, RangeCounting aCounting = RangeCounting::Cells);
    RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas,
                RangeCounting aCounting = RangeCounting::Cells);

    static com::MemberTable MemberList();

    const std::vector<CellArea>& Areas() const { return mAreas; }

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult) override;
    // Members that make another range of this sheet; false for any other.
    bool Related(const com::Member& aMember, const com::InvokeArguments& anArguments,
                 quillmark::ole::UniqueVariant& aResult);
    // Members of the cells' formats; false for any other.
    bool Formatting(const com::Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                    quillmark::ole::UniqueVariant& aResult);

    void Default(com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                 quillmark::ole::UniqueVariant& aResult);
    void Item(com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult);
    void Enumerate(quillmark::ole::UniqueVariant& aResult) const;
    void PutValues(const com::InvokeArguments& anArguments, ValueKind aKind = ValueKind::Value);
    void GetText(quillmark::ole::UniqueVariant& aResult);
    void GetAddress(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) const;
    void GetColumnWidth(quillmark::ole::UniqueVariant& aResult) const;
    void PutColumnWidth(const com::InvokeArguments& anArguments);
    void GetRowHeight(quillmark::ole::UniqueVariant& aResult) const;
    void PutRowHeight(const com::InvokeArguments& anArguments);
    void Hidden(com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                quillmark::ole::UniqueVariant& aResult);
    void AutoFit();
    void Merge(const com::InvokeArguments& anArguments);
    void UnMerge();
    void GetMergeCells(quillmark::ole::UniqueVariant& aResult) const;
    void CopyTo(const com::InvokeArguments& anArguments);
    void Select(bool anActivate);
    void Clear();
    void AddComment(const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult);
    double WidthPoints() const;
    double HeightPoints() const;
    std::uint64_t Count() const;
    quillmark::ole::ComPtr<IDispatch> Make(CellArea anArea, RangeCounting aCounting = RangeCounting::Cells) const;

    std::vector<CellArea> mAreas;
    CellArea mArea; // the first area, what most members answer for
    RangeCounting mCounting;
};

// How a range asked for by Cells, Rows or Columns (a DISPID) counts.
RangeCounting CountingOf(DISPID aMember);

// The part of a range that Item(row, column) and Item(index) pick, positions 1-based and relative
// to the range's first cell: one index counts through the cells left to right and then down, or
// through the rows or the columns of a range asked for as such. A column may be given by its
// letters (Cells(2, "B")), rows and columns by references of their own (Rows("3:5"), Columns("B:D")).
struct PickedArea {
    CellArea area;
    RangeCounting counting = RangeCounting::Cells;
};
PickedArea PickItem(const CellArea& anArea, RangeCounting aCounting, const com::InvokeArguments& anArguments);

// The address of a range in A1 form with absolute references ("$A$1", "$A$1:$B$3").
std::string AbsoluteAddress(const CellArea& anArea);

// Refuses a call that would visit more cells, one by one, than the server does in one call.
void CheckCellLimit(const CellArea& anArea);

} // namespace wbs
