#pragma once
// The built-in worksheet functions a formula may call, by their BIFF function number.

#include <cstdint>
#include <string_view>

namespace wbs::xls {

struct FunctionInfo {
    std::uint16_t index;
    std::string_view name;
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    // The operand class each argument is passed as: 'V' value, 'R' reference, 'A' array; the
    // last letter applies to every further argument. References passed as 'R' keep their
    // ranges (SUM(A1:B2)); as 'V' they would be cut down to one cell.
    std::string_view argClasses;
    bool isVolatile = false;

    bool FixedArgCount() const { return minArgs == maxArgs; }
    char ArgClass(std::size_t aArg) const {
        if (argClasses.empty()) return 'V';
        return aArg < argClasses.size() ? argClasses[aArg] : argClasses.back();
    }
};

// The function of this name (upper case), or nullptr.
const FunctionInfo* FindFunction(std::string_view aUpperName);
// The function of this number, or nullptr.
const FunctionInfo* FindFunction(std::uint16_t aIndex);

} // namespace wbs::xls
