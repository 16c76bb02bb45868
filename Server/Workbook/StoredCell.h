#pragma once
// One cell as a sheet stores it: 16 bytes of kind, format and payload. A text is an index into
// the workbook's text pool and a formula an index into its formula table, so a cell never owns
// memory of its own.

#include "Server/Workbook/CellValue.h"

#include <bit>
#include <cstdint>

namespace wbs {

using TextId = std::uint32_t;
using FormulaId = std::uint32_t;

enum class CellKind : std::uint8_t {
    Blank, // no value, only a format
    Number,
    Text, // payload: a TextId holding one use of its text
    Boolean,
    Error,
    Formula, // payload: a FormulaId; the formula table holds its text and its result
};

struct StoredCell {
    std::uint64_t payload = 0;
    std::uint32_t format = 0; // index into WorkbookData::formats; 0 is the default format
    CellKind kind = CellKind::Blank;

    static StoredCell Blank(std::uint32_t aFormat) { return {0, aFormat, CellKind::Blank}; }
    static StoredCell Number(double aNumber, std::uint32_t aFormat)
    {
        return {std::bit_cast<std::uint64_t>(aNumber), aFormat, CellKind::Number};
    }
    static StoredCell Boolean(bool aValue, std::uint32_t aFormat)
    {
        return {aValue ? 1u : 0u, aFormat, CellKind::Boolean};
    }
    static StoredCell Error(CellError anError, std::uint32_t aFormat)
    {
        return {static_cast<std::uint64_t>(anError), aFormat, CellKind::Error};
    }
    static StoredCell Text(TextId aText, std::uint32_t aFormat) { return {aText, aFormat, CellKind::Text}; }
    static StoredCell Formula(FormulaId aFormula, std::uint32_t aFormat)
    {
        return {aFormula, aFormat, CellKind::Formula};
    }

    double NumberValue() const { return std::bit_cast<double>(payload); }
    bool BooleanValue() const { return payload != 0; }
    CellError ErrorValue() const { return static_cast<CellError>(payload); }
    TextId TextIndex() const { return static_cast<TextId>(payload); }
    FormulaId FormulaIndex() const { return static_cast<FormulaId>(payload); }
};

static_assert(sizeof(StoredCell) == 16);

} // namespace wbs
