#pragma once

// Reading and writing numbers as text, the way the value conversions need them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal integer: optional blanks around, an optional sign, digits. Nothing else.
std::optional<std::int64_t> ParseIntegerText(std::string_view aText);

// A decimal number: the thousands separator removed, the decimal separator read as the
// decimal point, an optional exponent. Texts longer than 255 characters and non-finite
// values do not read.
std::optional<double> ParseDecimalText(std::string_view aText, char aDecimalSeparator, char aThousandSeparator);

// The general format: at most 15 significant digits, no trailing zeros, an exponent
// ("1E20", "1E-5") only for very large or small magnitudes; minus zero is "0".
std::string FormatGeneralNumber(double aValue, char aDecimalSeparator);
