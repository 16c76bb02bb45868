#pragma once
// The worksheet functions a formula may call: every function of the file format's built-in table
// (by its number), the Analysis ToolPak functions the format stores as add-in calls under their
// own names (EDATE, EOMONTH, RANDBETWEEN ...), and the functions newer than the format, which it
// stores as add-in calls under the "_xlfn." prefix (IFERROR, SUMIFS, COUNTIFS, IFNA ...).

#include <cstdint>
#include <string_view>

namespace wbs::formula {

enum class FunctionStorage : std::uint8_t {
    BuiltIn, // by its number in the built-in table
    AddIn,   // as a call of an add-in name, the function's own ("EDATE")
    Future,  // as a call of an add-in name with the "_xlfn." prefix ("_xlfn.IFERROR")
};

struct FunctionInfo {
    static constexpr std::uint16_t kNoNumber = 0xFFFF;

    std::string_view name; // upper case, as the canonical text shows it
    std::uint16_t number;  // in the built-in table; kNoNumber for the others
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    // The operand classes: 'V' value, 'R' reference, 'A' array. The return class of the call, and
    // the class each argument is passed in, the last letter applying to every further argument.
    // A reference passed as 'R' keeps its range (SUM(A1:B2)); as 'V' it would be cut to one cell.
    char returnClass;
    std::string_view argClasses;
    bool isVolatile; // recalculated at every change: RAND, NOW, OFFSET, INDIRECT ...
    FunctionStorage storage;
    std::string_view storedName; // the add-in name a file stores: "EDATE", "_xlfn.IFERROR"; "" for built-ins

    char ArgClass(std::size_t anArgument) const
    {
        if (argClasses.empty())
            return 'V';
        return anArgument < argClasses.size() ? argClasses[anArgument] : argClasses.back();
    }
    bool FixedArgCount() const { return minArgs == maxArgs; }
};

// The prefix a file puts before the name of a function newer than its format.
inline constexpr std::string_view kFuturePrefix = "_xlfn.";

// The function of this name, in any case ("sum", "IfError"); nullptr for a name none has.
const FunctionInfo* FindFunction(std::string_view aName);

// The built-in function of this number; nullptr for a number the table does not hold.
const FunctionInfo* FindBuiltInFunction(std::uint16_t aNumber);

// The add-in or newer function a file names this way ("_xlfn.IFERROR", "EDATE"), in any case.
const FunctionInfo* FindStoredFunction(std::string_view aStoredName);

struct FunctionCall;
// The function a call of a syntax tree calls: by its number when it has one, else by its name;
// nullptr for a function the table does not know.
const FunctionInfo* FunctionOf(const FunctionCall& aCall);

} // namespace wbs::formula
