#pragma once
// How functions take their arguments, as the spreadsheet's functions do:
// - a value typed as an argument converts (TRUE is 1, "3" is 3, "a" is #VALUE!);
// - a cell of a reference, or an element of an array, counts only as what it is: SUM skips texts,
//   Booleans and empty cells there;
// - an error stops the function with that error.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/Operand.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wbs::calc {

struct NumberRules {
    bool directTexts = true;      // a text typed as an argument converts ("3" is 3, "a" #VALUE!)
    bool logicalsInCells = false; // the -A variants: TRUE is 1, texts 0 in references
};

// Calls aTake for every number the arguments give under the rules; the first error stops it.
std::optional<CellError> ForEachNumber(CallContext& aContext, std::span<const Operand> anArguments, NumberRules aRules,
                                       const std::function<void(double)>& aTake);
std::optional<CellError> CollectNumbers(CallContext& aContext, std::span<const Operand> anArguments, NumberRules aRules,
                                        std::vector<double>& aNumbers);

// Calls aVisit for every value of an operand: itself, each non-empty cell of a reference, each
// array element; aDirect says whether it was a value typed as an argument.
void ForEachValue(CallContext& aContext, const Operand& anOperand,
                  const std::function<void(const CellView&, bool aDirect)>& aVisit);

// Scalar arguments, the argument at anIndex or a default when it is missing or left out.
CellValue Argument(CallContext& aContext, std::span<const Operand> anArguments, std::size_t anIndex);
bool IsGiven(std::span<const Operand> anArguments, std::size_t anIndex);
std::optional<CellError> NumberArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                        std::size_t anIndex, double& aNumber, double aDefault = 0);
std::optional<CellError> TextArgument(CallContext& aContext, std::span<const Operand> anArguments, std::size_t anIndex,
                                      std::string& aText);
std::optional<CellError> BooleanArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                         std::size_t anIndex, bool& aFlag, bool aDefault = false);
std::optional<CellError> IntegerArgument(CallContext& aContext, std::span<const Operand> anArguments,
                                         std::size_t anIndex, long long& anInteger, long long aDefault = 0);

// A finite result as a value; infinities and NaN are #NUM!.
CellValue NumberResult(double aNumber);

} // namespace wbs::calc
