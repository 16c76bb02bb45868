/*
 * Turns a function's operands into the values it works with. Functions over any number of values
 * use ForEachNumber, which gets every value from ForEachValue with a flag for typed arguments and
 * applies NumberRules to it. Functions with fixed parameters fetch them by position; those helpers
 * reduce the operand with Scalar and leave the conversion to ToNumber and its siblings. Errors
 * travel as return values, and the converted value comes back through a reference parameter.
 */
#include "Server/Calc/ArgumentRules.h"

#include "Server/Calc/Coercion.h"

#include <cmath>

namespace wbs::calc {

void ForEachValue(CallContext& aContext, const Operand& anOperand,
                  const std::function<void(const CellView&, bool aDirect)>& aVisit)
{
    // The cases are positions in the Operand variant, so they must follow the order of its
    // alternatives; the same goes for CellView in ForEachNumber.
    switch (anOperand.index()) {
    case 0: aVisit(ViewOf(std::get<CellValue>(anOperand)), true); break;
    case 1:
        aContext.VisitCells(std::get<ReferenceValue>(anOperand),
                            [&](const CellView& aValue) { aVisit(aValue, false); });
        break;
    case 2:
        for (const CellValue& value : std::get<ArrayValue>(anOperand).values)
            aVisit(ViewOf(value), false);
        break;
    default: aVisit(std::monostate{}, true); break;
    }
}

std::optional<CellError> ForEachNumber(CallContext& aContext, std::span<const Operand> anArguments, NumberRules aRules,
                                       const std::function<void(double)>& aTake)
{
    std::optional<CellError> error;
    for (const Operand& argument : anArguments) {
        ForEachValue(aContext, argument, [&](const CellView& aValue, bool aDirect) {
            // The visitor cannot end the walk, so the rest of this operand is still visited but
            // ignored. That keeps the first error from being overwritten; the check after the walk
            // skips the remaining arguments.
            if (error)
                return;
            switch (aValue.index()) {
            case 0:
                // Any other empty value, such as an empty array element, adds nothing.
                if (aDirect && std::holds_alternative<MissingArgument>(argument))
                    aTake(0); // SUM(1,) counts the left-out argument as 0
                break;
            case 1: aTake(std::get<double>(aValue)); break;
            case 2:
                if (aDirect) {
                    // With directTexts off a typed text is skipped silently, even one like "a"
                    // that would otherwise be an error.
                    if (!aRules.directTexts)
                        break;
                    if (const auto number = NumberFromText(std::get<std::string_view>(aValue)))
                        aTake(*number);
                    else
                        error = CellError::Value;
                } else if (aRules.logicalsInCells) {
                    // Counts as 0 whatever the text says: "3" in a cell is not converted, yet it
                    // still adds to the number of values.
                    aTake(0);
                }
                break;
            case 3:
                if (aDirect || aRules.logicalsInCells)
                    aTake(std::get<bool>(aValue) ? 1 : 0);
                break;
            default: error = std::get<CellError>(aValue); break;
            }
        });
        if (error)
            return error;
    }
    return std::nullopt;
}

std::optional<CellError> CollectNumbers(CallContext& aContext, std::span<const Operand> anArguments, NumberRules aRules,
                                        std::vector<double>& aNumbers)
{
    // Appends without clearing, and keeps what came before an error: for 1 and "a" it has added 1
    // when it returns #VALUE!.
    return ForEachNumber(aContext, anArguments, aRules, [&](double aNumber) { aNumbers.push_back(aNumber); });
}

bool IsGiven(std::span<const Operand> anArguments, std::size_t anIndex)
{
    return anIndex < anArguments.size() && !std::holds_alternative<MissingArgument>(anArguments[anIndex]);
}

CellValue Argument(CallContext& aContext, std::span<const Operand> anArguments, std::size_t anIndex)
{
    return anIndex < anArguments.size() ? aContext.Scalar(anArguments[anIndex]) : CellValue{};
}

std::optional<CellError> NumberArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                        std::size_t anIndex, double& aNumber, double aDefault)
{
    // The default stands in only for a position past the end of the list. An argument left out
    // between commas goes through Scalar; IsGiven returns false for both.
    if (anIndex >= anArguments.size()) {
        aNumber = aDefault;
        return std::nullopt;
    }
    return ToNumber(aContext.Scalar(anArguments[anIndex]), aNumber);
}

std::optional<CellError> TextArgument(CallContext& aContext, std::span<const Operand> anArguments, std::size_t anIndex,
                                      std::string& aText)
{
    // There is no default here: past the end, ToText receives an empty CellValue.
    return ToText(Argument(aContext, anArguments, anIndex), aText);
}

std::optional<CellError> BooleanArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                         std::size_t anIndex, bool& aFlag, bool aDefault)
{
    if (anIndex >= anArguments.size()) {
        aFlag = aDefault;
        return std::nullopt;
    }
    return ToBoolean(aContext.Scalar(anArguments[anIndex]), aFlag);
}

std::optional<CellError> IntegerArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                         std::size_t anIndex, long long& anInteger, long long aDefault)
{
    if (anIndex >= anArguments.size()) {
        anInteger = aDefault;
        return std::nullopt;
    }
    return ToInteger(aContext.Scalar(anArguments[anIndex]), anInteger);
}

CellValue NumberResult(double aNumber)
{
    // Catches overflow in the caller's arithmetic as well: 1e308 * 10 is infinite and becomes
    // #NUM!.
    if (!std::isfinite(aNumber))
        return CellError::Num;
    return aNumber == 0 ? 0.0 : aNumber; // no minus zero leaves a formula
}

} // namespace wbs::calc
