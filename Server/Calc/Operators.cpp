/*
 * Evaluates unary and binary operators on single cell values. ApplyBinary passes on an operand's
 * error first, then joins texts or compares, and converts both sides to numbers for Arithmetic in
 * the remaining cases. Comparisons run through CompareValues, which settles empty values and type
 * order before it looks at contents. Failures travel as CellError values in the normal result, and
 * no state is kept between calls.
 */
#include "Server/Calc/Operators.h"

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/NumberText.h"
#include "Server/Calc/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wbs::calc {
namespace {

using formula::Operator;

// A sum or difference that cancels to within the last digits of its operands is 0, as the
// spreadsheet shows =0.3-0.1-0.2 (the binary rest, 2.8E-17, is noise of the operands).
double Cancelled(double aResult, double aLeft, double aRight)
{
    // The threshold is about 1.8E-15 of the larger operand. In 0.3-0.1-0.2 the last step leaves
    // 2.8E-17 in size against 0.2 * 1.8E-15 = 3.6E-16, so it becomes 0.
    const double scale = std::max(std::fabs(aLeft), std::fabs(aRight));
    return std::fabs(aResult) < scale * 0x1p-49 ? 0.0 : aResult;
}

CellValue Arithmetic(Operator anOperator, double aLeft, double aRight)
{
    switch (anOperator) {
    case Operator::Add: return NumberResult(Cancelled(aLeft + aRight, aLeft, aRight));
    case Operator::Subtract: return NumberResult(Cancelled(aLeft - aRight, aLeft, aRight));
    case Operator::Multiply: return NumberResult(aLeft * aRight);
    case Operator::Divide:
        if (aRight == 0)
            return CellError::Div0;
        return NumberResult(aLeft / aRight);
    case Operator::Power:
        if (aLeft == 0 && aRight == 0)
            return CellError::Num;
        if (aLeft == 0 && aRight < 0)
            return CellError::Div0;
        return NumberResult(std::pow(aLeft, aRight)); // a negative base with a fractional power is NaN: #NUM!
    default: return CellError::Value;
    }
}

// The indexes follow the order of alternatives in CellValue: 1 is a number, 2 a text, 3 a Boolean.
// Reordering that variant would break this function, EmptyLike and CompareValues.
int TypeRank(const CellValue& aValue)
{
    switch (aValue.index()) {
    case 1: return 0;
    case 2: return 1;
    default: return 2;
    }
}

CellValue EmptyLike(const CellValue& anOther)
{
    switch (anOther.index()) {
    case 2: return std::string();
    case 3: return false;
    default: return 0.0;
    }
}

} // namespace

bool NumbersEqual(double aLeft, double aRight)
{
    if (aLeft == aRight)
        return true;
    // A cheap filter before two conversions through text. Rounding to 15 digits moves a number by
    // at most 5E-15 of its size, so numbers further apart than 1E-14 cannot round to the same
    // value.
    const double scale = std::max(std::fabs(aLeft), std::fabs(aRight));
    if (std::fabs(aLeft - aRight) > scale * 1e-14)
        return false;
    return Significant15(aLeft) == Significant15(aRight);
}

int CompareValues(const CellValue& aLeft, const CellValue& aRight)
{
    if (IsEmptyValue(aLeft) && IsEmptyValue(aRight))
        return 0;
    // The replacements for empty operands live in these locals so that the references below stay
    // valid and non-empty operands need no copy.
    CellValue emptyLeft;
    CellValue emptyRight;
    const CellValue& left = IsEmptyValue(aLeft) ? (emptyLeft = EmptyLike(aRight)) : aLeft;
    const CellValue& right = IsEmptyValue(aRight) ? (emptyRight = EmptyLike(aLeft)) : aRight;
    const int leftRank = TypeRank(left);
    const int rightRank = TypeRank(right);
    // Different types are ordered by rank alone, so the text "1" is greater than the number 2.
    if (leftRank != rightRank)
        return leftRank < rightRank ? -1 : 1;
    switch (left.index()) {
    case 1: {
        const double a = std::get<double>(left);
        const double b = std::get<double>(right);
        return NumbersEqual(a, b) ? 0 : a < b ? -1 : 1;
    }
    case 2: return CompareIgnoringCase(std::get<std::string>(left), std::get<std::string>(right));
    default: return static_cast<int>(std::get<bool>(left)) - static_cast<int>(std::get<bool>(right));
    }
}

CellValue ApplyUnary(Operator anOperator, const CellValue& anOperand)
{
    if (anOperator == Operator::Plus)
        return IsEmptyValue(anOperand) ? CellValue{0.0} : anOperand; // =+"a" stays "a"
    double number = 0;
    if (const auto error = ToNumber(anOperand, number))
        return *error;
    // Whatever is neither plus nor negation is taken as percent: 50% gives 0.5.
    return NumberResult(anOperator == Operator::Negate ? -number : number / 100);
}

CellValue ApplyBinary(Operator anOperator, const CellValue& aLeft, const CellValue& aRight)
{
    // Errors must leave before the switch, since CompareValues expects operands free of them.
    if (const CellError* error = std::get_if<CellError>(&aLeft))
        return *error;
    if (const CellError* error = std::get_if<CellError>(&aRight))
        return *error;
    switch (anOperator) {
    // The byte sizes are added first because UTF-8 text never has more UTF-16 units than bytes;
    // the units are counted only when the bytes exceed the limit.
    case Operator::Concatenate: {
        std::string left;
        std::string right;
        ToText(aLeft, left);
        ToText(aRight, right);
        // A cell holds at most 32,767 UTF-16 units; a longer text is #VALUE!.
        if (left.size() + right.size() > kMaxTextUnits && Utf16Length(left) + Utf16Length(right) > kMaxTextUnits)
            return CellError::Value;
        return left + right;
    }
    case Operator::Equal: return CompareValues(aLeft, aRight) == 0;
    case Operator::NotEqual: return CompareValues(aLeft, aRight) != 0;
    case Operator::Less: return CompareValues(aLeft, aRight) < 0;
    case Operator::LessEqual: return CompareValues(aLeft, aRight) <= 0;
    case Operator::Greater: return CompareValues(aLeft, aRight) > 0;
    case Operator::GreaterEqual: return CompareValues(aLeft, aRight) >= 0;
    default: break;
    }
    double left = 0;
    double right = 0;
    // The left side is converted first, so its conversion error wins when both sides fail.
    if (const auto error = ToNumber(aLeft, left))
        return *error;
    if (const auto error = ToNumber(aRight, right))
        return *error;
    return Arithmetic(anOperator, left, right);
}

} // namespace wbs::calc
