// Logic: IF, AND, OR, NOT, the constants TRUE and FALSE, and the error catchers.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/FunctionLibrary.h"

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// A branch's result as IF gives it: a reference stays a reference (=SUM(IF(A1,B1:B3,C1:C3))), a
// left-out branch is 0, and a missing third argument FALSE.
Operand Branch(Arguments anArguments, std::size_t anIndex, bool aMissingIsFalse)
{
    if (anIndex >= anArguments.size())
        return aMissingIsFalse ? CellValue{false} : CellValue{0.0};
    if (std::holds_alternative<MissingArgument>(anArguments[anIndex]))
        return CellValue{0.0};
    return std::move(anArguments[anIndex]);
}

Operand If(CallContext& aContext, Arguments anArguments)
{
    bool condition = false;
    if (const auto error = ToBoolean(aContext.Scalar(anArguments[0]), condition))
        return CellValue{*error};
    return condition ? Branch(anArguments, 1, false) : Branch(anArguments, 2, true);
}

// AND and OR: Booleans and numbers count, typed texts "TRUE"/"FALSE" too; texts and empty cells
// in references are skipped; nothing left to count is #VALUE!.
template <bool kAll>
Operand Logical(CallContext& aContext, Arguments anArguments)
{
    bool result = kAll;
    bool any = false;
    std::optional<CellError> error;
    for (const Operand& argument : anArguments) {
        ForEachValue(aContext, argument, [&](const CellView& aValue, bool aDirect) {
            if (error)
                return;
            bool flag = false;
            switch (aValue.index()) {
            case 1: flag = std::get<double>(aValue) != 0; break;
            case 3: flag = std::get<bool>(aValue); break;
            case 4: error = std::get<CellError>(aValue); return;
            case 2:
                if (!aDirect)
                    return;
                if (const auto bad = ToBoolean(std::string(std::get<std::string_view>(aValue)), flag)) {
                    error = *bad;
                    return;
                }
                break;
            default:
                if (!aDirect)
                    return;
                break; // a left-out argument is FALSE
            }
            any = true;
            result = kAll ? result && flag : result || flag;
        });
        if (error)
            return CellValue{*error};
    }
    return any ? CellValue{result} : CellValue{CellError::Value};
}

Operand Not(CallContext& aContext, Arguments anArguments)
{
    bool flag = false;
    if (const auto error = ToBoolean(aContext.Scalar(anArguments[0]), flag))
        return CellValue{*error};
    return CellValue{!flag};
}

Operand True(CallContext&, Arguments) { return CellValue{true}; }
Operand False(CallContext&, Arguments) { return CellValue{false}; }

// IFERROR and IFNA look at the value (a reference's cell), and give the fallback for any error or
// for #N/A only.
template <bool kOnlyNotAvailable>
Operand IfError(CallContext& aContext, Arguments anArguments)
{
    const CellValue value = aContext.Scalar(anArguments[0]);
    const CellError* error = std::get_if<CellError>(&value);
    if (error && (!kOnlyNotAvailable || *error == CellError::NA))
        return Branch(anArguments, 1, false);
    if (IsEmptyValue(value))
        return CellValue{0.0};
    return std::holds_alternative<ReferenceValue>(anArguments[0]) ? std::move(anArguments[0]) : Operand{value};
}

constexpr FunctionSpec kLogic[] = {
    {"IF", 1, 3, If},
    {"AND", 1, 255, Logical<true>},
    {"OR", 1, 255, Logical<false>},
    {"NOT", 1, 1, Not},
    {"TRUE", 0, 0, True},
    {"FALSE", 0, 0, False},
    {"IFERROR", 2, 2, IfError<false>},
    {"IFNA", 2, 2, IfError<true>},
};

} // namespace

std::span<const FunctionSpec> LogicFunctions() { return kLogic; }

} // namespace wbs::calc
