#pragma once
// Range: a rectangle of cells on one worksheet. Its values, formulas and texts, its size and
// place, the widths of its columns and heights of its rows, and its Font and Interior.

#include "Server/Workbook/CellArea.h"
#include "Server/Model/ModelObject.h"

namespace wbs {

// How Count counts: the cells, or the rows or columns the range was asked for as.
enum class RangeCounting { Cells, Rows, Columns };

class RangeObject final : public ModelObject {
public:
    RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                std::uint32_t aSheet, CellArea anArea, RangeCounting aCounting = RangeCounting::Cells);

private:
    void Call(const com::Member& aMember, com::MemberAccess anAccess,
              const com::InvokeArguments& anArguments, quillmark::ole::UniqueVariant& aResult) override;

    void Default(com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                 quillmark::ole::UniqueVariant& aResult);
    void Item(com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
              quillmark::ole::UniqueVariant& aResult);
    void Enumerate(quillmark::ole::UniqueVariant& aResult) const;
    void GetValue(quillmark::ole::UniqueVariant& aResult);
    void PutValue(const CellArea& anArea, const com::InvokeArguments& anArguments);
    void GetFormula(quillmark::ole::UniqueVariant& aResult);
    void GetText(quillmark::ole::UniqueVariant& aResult);
    void GetColumnWidth(quillmark::ole::UniqueVariant& aResult) const;
    void PutColumnWidth(const com::InvokeArguments& anArguments);
    void GetRowHeight(quillmark::ole::UniqueVariant& aResult) const;
    void PutRowHeight(const com::InvokeArguments& anArguments);
    double WidthPoints() const;
    double HeightPoints() const;
    std::uint64_t Count() const;

    std::uint32_t mSheet;
    CellArea mArea;
    RangeCounting mCounting;
};

// How a range asked for by Cells, Rows or Columns (a DISPID) counts.
RangeCounting CountingOf(DISPID aMember);

// The part of a range that Item(row, column) and Item(index) pick, positions 1-based and relative
// to the range's first cell: one index counts through the cells left to right and then down, or
// through the rows or the columns of a range asked for as such.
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
