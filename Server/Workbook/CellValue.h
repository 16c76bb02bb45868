#pragma once
// A cell's place and value: the address on a sheet, the error values, and the value a cell holds
// or a formula gives. Texts are UTF-8.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace wbs {

// Excel's cell error values, by their BIFF error code.
enum class CellError : std::uint8_t {
    Null = 0x00,  // #NULL!
    Div0 = 0x07,  // #DIV/0!
    Value = 0x0F, // #VALUE!
    Ref = 0x17,   // #REF!
    Name = 0x1D,  // #NAME?
    Num = 0x24,   // #NUM!
    NA = 0x2A,    // #N/A
};

// A cell's value: empty, a number, a text, a Boolean or an error.
using CellValue = std::variant<std::monostate, double, std::string, bool, CellError>;

// The same value read in place: a text is a view into the workbook that holds it, valid until
// that workbook next changes. The alternatives are in CellValue's order.
using CellValueView = std::variant<std::monostate, double, std::string_view, bool, CellError>;

inline CellValue ToValue(const CellValueView& aView)
{
    return std::visit(
        [](const auto& aValue) -> CellValue {
            if constexpr (std::is_same_v<std::decay_t<decltype(aValue)>, std::string_view>)
                return std::string(aValue);
            else
                return aValue;
        },
        aView);
}

inline CellValueView ViewOf(const CellValue& aValue)
{
    return std::visit(
        [](const auto& aHeld) -> CellValueView {
            if constexpr (std::is_same_v<std::decay_t<decltype(aHeld)>, std::string>)
                return std::string_view(aHeld);
            else
                return aHeld;
        },
        aValue);
}

// The application has no NaN and no infinity: a number that is not finite, as a damaged or foreign
// file may hold one, is the error #NUM! wherever a value is stored. Every file reader stores
// through WorkbookData::Put and PutFormula, which apply this, so what opens can be saved again.
inline bool IsStorableNumber(double aNumber) noexcept { return std::isfinite(aNumber); }

inline CellValue StorableValue(CellValue aValue)
{
    if (const double* number = std::get_if<double>(&aValue); number && !IsStorableNumber(*number))
        return CellError::Num;
    return aValue;
}

// Rows and columns are 0-based here (A1 is row 0, column 0).
struct CellAddress {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

constexpr std::uint32_t kMaxRows = 65536; // the limits of the Excel 97-2003 format
constexpr std::uint32_t kMaxColumns = 256;

} // namespace wbs
