#pragma once
// What the evaluator computes with: a single value, a reference to cells (one or more areas, maybe
// across sheets), an array of values, or an argument left out.

#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace wbs::calc {

// An area on one sheet or on each of a run of sheets (a 3-D reference).
struct SheetArea {
    std::uint32_t firstSheet = 0;
    std::uint32_t lastSheet = 0;
    CellArea area;
    bool OnOneSheet() const { return firstSheet == lastSheet; }
};

// One or more areas; more than one only after the union operator. The first area is kept in
// place, so a plain reference costs no allocation.
struct ReferenceValue {
    SheetArea first;
    std::vector<SheetArea> more;

    std::size_t AreaCount() const { return 1 + more.size(); }
    const SheetArea& Area(std::size_t anIndex) const { return anIndex == 0 ? first : more[anIndex - 1]; }
    bool IsSingleArea() const { return more.empty() && first.OnOneSheet(); }
};

struct ArrayValue {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::vector<CellValue> values; // rows * columns, row by row

    const CellValue& At(std::uint32_t aRow, std::uint32_t aColumn) const
    {
        return values[std::size_t{aRow} * columns + aColumn];
    }
};

struct MissingArgument {};

using Operand = std::variant<CellValue, ReferenceValue, ArrayValue, MissingArgument>;

inline bool IsError(const CellValue& aValue) { return std::holds_alternative<CellError>(aValue); }
inline bool IsEmptyValue(const CellValue& aValue) { return std::holds_alternative<std::monostate>(aValue); }

} // namespace wbs::calc
