/*
 * Holds cell values in memory, one map per sheet, and lets a CalcEngine read them and write
 * formula results back through CellAccess. A value that is set goes into the map first and is then
 * reported to the engine; a formula is parsed with the sheet names and handed to the engine alone.
 * Reading a cell through Workbook runs the calculation first, so the results are in the maps by
 * the time the value is taken. Inputs and results share the same maps, and a sheet is addressed by
 * its index in the name list.
 */
#pragma once
// A small cell store for the engine's tests: plain maps behind the CellAccess interface, with the
// formulas' results written back as a store keeps them. Formulas are parsed by the front end.

#include "Server/Calc/CalcEngine.h"
#include "Server/Calc/CellAccess.h"
#include "Server/Formula/Parser.h"
#include "Server/Workbook/CellReference.h"

#include <map>
#include <string>
#include <vector>

namespace wbs::calc::test {

class MapCells : public CellAccess {
public:
    explicit MapCells(std::vector<std::string> aSheetNames = {"Sheet1"})
        : mNames(std::move(aSheetNames)), mSheets(mNames.size())
    {}

    std::uint32_t SheetCount() const override { return static_cast<std::uint32_t>(mNames.size()); }
    std::optional<std::uint32_t> FindSheet(std::string_view aName) const override
    {
        for (std::uint32_t sheet = 0; sheet < mNames.size(); ++sheet)
            if (EqualNoCase(mNames[sheet], aName))
                return sheet;
        return std::nullopt;
    }
    CellView Value(std::uint32_t aSheet, CellAddress aCell) const override
    {
        // A cell with no entry reads as an empty view, not as an error. aSheet must be below
        // SheetCount(), since the index is not checked.
        const auto found = mSheets[aSheet].find(aCell);
        return found == mSheets[aSheet].end() ? CellView{} : ViewOf(found->second);
    }
    void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                     const std::function<void(CellAddress, const CellView&)>& aVisit) const override
    {
        // Walks the sheet's whole map in address order and filters by the area, so a cell without
        // an entry, or one holding monostate, is not visited.
        for (const auto& [address, value] : mSheets[aSheet])
            if (address.row >= anArea.firstRow && address.row <= anArea.lastRow &&
                address.column >= anArea.firstColumn && address.column <= anArea.lastColumn &&
                !std::holds_alternative<std::monostate>(value))
                aVisit(address, ViewOf(value));
    }
    void StoreResult(std::uint32_t aSheet, CellAddress aCell, CellValue aResult) override
    {
        mSheets[aSheet][aCell] = std::move(aResult);
        ++stored;
    }

    void Put(std::uint32_t aSheet, CellAddress aCell, CellValue aValue) { mSheets[aSheet][aCell] = std::move(aValue); }
    CellValue Get(std::uint32_t aSheet, CellAddress aCell) const { return ToValue(Value(aSheet, aCell)); }
    const std::vector<std::string>& Names() const { return mNames; }

    // Counts the write-backs made by StoreResult; Put does not raise it.
    std::size_t stored = 0;

private:
    static bool EqualNoCase(std::string_view aLeft, std::string_view aRight)
    {
        if (aLeft.size() != aRight.size())
            return false;
        // The cast matters: tolower is undefined for a negative char, which bytes above 127 can
        // be.
        for (std::size_t i = 0; i < aLeft.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(aLeft[i])) !=
                std::tolower(static_cast<unsigned char>(aRight[i])))
                return false;
        return true;
    }

    // Must stay declared before mSheets, whose size is taken from it during construction.
    std::vector<std::string> mNames;
    std::vector<std::map<CellAddress, CellValue>> mSheets;
};

inline CellAddress At(std::string_view anA1) { return ParseA1Area(anA1).value().TopLeft(); }

// A workbook of MapCells and an engine over it, addressed in A1 form on the first sheet.
class Workbook {
public:
    explicit Workbook(std::vector<std::string> aSheetNames = {"Sheet1"}) : cells(std::move(aSheetNames)), engine(cells)
    {}

    void Set(std::string_view aCell, CellValue aValue, std::uint32_t aSheet = 0)
    {
        cells.Put(aSheet, At(aCell), std::move(aValue));
        engine.SetConstant(aSheet, At(aCell));
    }
    void Enter(std::string_view aCell, std::string_view aFormula, std::uint32_t aSheet = 0)
    {
        formula::ParseContext context{&cells.Names()};
        engine.SetFormula(aSheet, At(aCell), formula::ParseFormula(aFormula, context));
    }
    CellValue Get(std::string_view aCell, std::uint32_t aSheet = 0)
    {
        engine.Calculate();
        return cells.Get(aSheet, At(aCell));
    }

    // Must stay declared before engine, which is constructed from it.
    MapCells cells;
    CalcEngine engine;
};

} // namespace wbs::calc::test
