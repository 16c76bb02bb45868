/*
 * Translates between built-in format numbers and their codes by linear search of two constant
 * tables. Number to code reads only the first table, so it gives the application's own spelling;
 * code to number accepts both spellings. Thus "$#,##0_);($#,##0)" gives 5, while 5 gives back the
 * form with the quoted dollar sign. The views handed out point at string literals and stay valid
 * as long as the module is loaded.
 */
#include "Server/Workbook/BuiltInNumberFormats.h"

#include <array>
#include <cctype>
#include <span>

namespace wbs {
namespace {

struct BuiltIn {
    std::uint32_t number;
    std::string_view code;
};

constexpr std::array<BuiltIn, 36> kBuiltIns{{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"},
    {39, "#,##0.00_);(#,##0.00)"},
    {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

// The same formats as other programs spell them (python3-xlrd's table, older files' FORMAT
// records): without the quotes and backslashes the application shows. Each is the built-in one.
constexpr std::array<BuiltIn, 8> kOtherSpellings{{
    {5, "$#,##0_);($#,##0)"},
    {6, "$#,##0_);[Red]($#,##0)"},
    {7, "$#,##0.00_);($#,##0.00)"},
    {8, "$#,##0.00_);[Red]($#,##0.00)"},
    {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {44, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
}};

// The cast is needed because tolower is undefined for negative char values, such as UTF-8 bytes
// where char is signed.
char Lower(char aCharacter) { return static_cast<char>(std::tolower(static_cast<unsigned char>(aCharacter))); }

} // namespace

std::optional<std::string_view> BuiltInNumberFormat(std::uint32_t aNumber)
{
    for (const BuiltIn& builtIn : kBuiltIns)
        if (builtIn.number == aNumber)
            return builtIn.code;
    return std::nullopt;
}

std::optional<std::uint32_t> BuiltInNumberFormatId(std::string_view aCode)
{
    // Asked first because the tables are compared exactly: "GENERAL" is 0 here but would match no
    // row below.
    if (IsGeneralFormat(aCode))
        return 0;
    // Spans let arrays of 36 and 8 rows share one loop.
    for (const auto& table : {std::span<const BuiltIn>(kBuiltIns), std::span<const BuiltIn>(kOtherSpellings)})
        for (const BuiltIn& builtIn : table)
            if (builtIn.code == aCode)
                return builtIn.number;
    return std::nullopt;
}

bool IsGeneralFormat(std::string_view aCode)
{
    constexpr std::string_view general = "general";
    if (aCode.size() != general.size())
        return false;
    for (std::size_t at = 0; at < aCode.size(); ++at)
        if (Lower(aCode[at]) != general[at])
            return false;
    return true;
}

} // namespace wbs
