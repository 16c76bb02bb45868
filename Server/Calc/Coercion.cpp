/*
 * Converts one cell value to a number, text, Boolean or whole number by switching on which
 * alternative the value holds: empty, number, text, Boolean or error. The result goes to the
 * reference parameter and the return value is the error, if there is one. An error value passes
 * through unchanged, and on any error the output keeps what it held before, so callers must test
 * the return first.
 */
#include "Server/Calc/Coercion.h"

#include "Server/Calc/NumberText.h"
#include "Server/Calc/UnicodeText.h"
#include "Server/Workbook/CellInput.h"

#include <cmath>

namespace wbs::calc {

std::optional<double> NumberFromText(std::string_view aText) { return ParseTypedNumber(aText); }

std::optional<CellError> ToNumber(const CellValue& aValue, double& aNumber)
{
    switch (aValue.index()) {
    case 0: aNumber = 0; return std::nullopt;
    case 1: aNumber = std::get<double>(aValue); return std::nullopt;
    case 2:
        if (const auto number = NumberFromText(std::get<std::string>(aValue))) {
            aNumber = *number;
            return std::nullopt;
        }
        return CellError::Value;
    case 3: aNumber = std::get<bool>(aValue) ? 1 : 0; return std::nullopt;
    default: return std::get<CellError>(aValue);
    }
}

std::optional<CellError> ToText(const CellValue& aValue, std::string& aText)
{
    switch (aValue.index()) {
    // Cleared explicitly, since the caller's string may still hold an earlier text.
    case 0: aText.clear(); return std::nullopt;
    case 1: aText = NumberText(std::get<double>(aValue)); return std::nullopt;
    case 2: aText = std::get<std::string>(aValue); return std::nullopt;
    case 3: aText = std::get<bool>(aValue) ? "TRUE" : "FALSE"; return std::nullopt;
    default: return std::get<CellError>(aValue);
    }
}

std::optional<CellError> ToBoolean(const CellValue& aValue, bool& aFlag)
{
    switch (aValue.index()) {
    case 0: aFlag = false; return std::nullopt;
    case 1: aFlag = std::get<double>(aValue) != 0; return std::nullopt;
    case 2: {
        const std::string& text = std::get<std::string>(aValue);
        // Texts are not tried as numbers here: "1" gives #VALUE!, although the number 1 is TRUE.
        if (EqualIgnoringCase(text, "TRUE") || EqualIgnoringCase(text, "FALSE")) {
            aFlag = EqualIgnoringCase(text, "TRUE");
            return std::nullopt;
        }
        return CellError::Value;
    }
    case 3: aFlag = std::get<bool>(aValue); return std::nullopt;
    default: return std::get<CellError>(aValue);
    }
}

std::optional<CellError> ToInteger(const CellValue& aValue, long long& anInteger)
{
    double number = 0;
    if (const auto error = ToNumber(aValue, number))
        return error;
    // This has to come before the cast, because converting a double that long long cannot hold is
    // undefined. The limit applies to the number before truncation, so 2147483647.5 is already
    // #NUM!, while -2.7 passes and becomes -2.
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0)
        return CellError::Num;
    anInteger = static_cast<long long>(std::trunc(number));
    return std::nullopt;
}

} // namespace wbs::calc
