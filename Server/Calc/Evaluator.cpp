/*
 * Runs a compiled formula's postfix instructions for one cell and gives the single value that cell
 * shows. Constants and references are pushed as operands, and operators and functions replace
 * their operands on the stack by one result. A reference is pushed unread, so that an operator or
 * function can still use its areas. The stack belongs to the Evaluator and is cleared at the start
 * of a run, so one Evaluator must not run two evaluations at a time, nested or on two threads.
 */
#include "Server/Calc/Evaluator.h"

#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/Operators.h"

#include <algorithm>
#include <span>

namespace wbs::calc {
namespace {

using formula::Operator;

bool IsReferenceOperator(Operator anOperator)
{
    return anOperator == Operator::Range || anOperator == Operator::Intersect || anOperator == Operator::Union;
}

ReferenceValue ReferenceOf(const PackedArea& anArea)
{
    return ReferenceValue{SheetArea{anArea.firstSheet, anArea.lastSheet,
                                    CellArea{anArea.firstRow, anArea.firstColumn, anArea.lastRow, anArea.lastColumn}},
                          {}};
}

// A:B, the smallest area holding both (on one sheet); A B, the cells they share; (A,B), both.
Operand ApplyReferenceOperator(Operator anOperator, const Operand& aLeft, const Operand& aRight)
{
    // An error operand becomes the result, the left one when both are errors. The reference test
    // below would turn either into #VALUE!, so this comes first.
    for (const Operand* operand : {&aLeft, &aRight})
        if (const CellValue* value = std::get_if<CellValue>(operand); value && IsError(*value))
            return *value;
    const ReferenceValue* left = std::get_if<ReferenceValue>(&aLeft);
    const ReferenceValue* right = std::get_if<ReferenceValue>(&aRight);
    if (!left || !right)
        return CellValue{CellError::Value};
    if (anOperator == Operator::Union) {
        // Areas are appended without merging, so a cell that lies in both operands is in the
        // joined reference twice. The sheets may differ here, unlike for the other two operators.
        ReferenceValue joined = *left;
        for (std::size_t index = 0; index < right->AreaCount(); ++index)
            joined.more.push_back(right->Area(index));
        return joined;
    }
    // Ranges and intersections are worked out between two single areas on the same sheets; a union
    // on either side gives #VALUE!. Past this test, a copy of the left operand already has the
    // result's sheets.
    if (left->AreaCount() != 1 || right->AreaCount() != 1 || left->first.firstSheet != right->first.firstSheet ||
        left->first.lastSheet != right->first.lastSheet)
        return CellValue{CellError::Value};
    const CellArea& a = left->first.area;
    const CellArea& b = right->first.area;
    ReferenceValue result = *left;
    if (anOperator == Operator::Range) {
        result.first.area = CellArea{std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn),
                                     std::max(a.lastRow, b.lastRow), std::max(a.lastColumn, b.lastColumn)};
        return result;
    }
    // The later start and the earlier end on each axis: rows 1 to 5 and 3 to 8 share 3 to 5. Rows
    // 1 to 2 and 4 to 6 give 4 to 2, a start past its end, which means no shared cell and so
    // #NULL!.
    const CellArea shared{std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
                          std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
    if (shared.firstRow > shared.lastRow || shared.firstColumn > shared.lastColumn)
        return CellValue{CellError::Null};
    result.first.area = shared;
    return result;
}

// An operand as the operator takes it: a single value, or an array when it is one (or when the
// operator works element by element and the operand is a range).
Operand OperatorInput(const CallContext& aContext, const Operand& anOperand, bool anElementwise)
{
    if (std::holds_alternative<ArrayValue>(anOperand))
        return anOperand;
    if (anElementwise && std::holds_alternative<ReferenceValue>(anOperand) &&
        std::get<ReferenceValue>(anOperand).IsSingleArea())
        return aContext.AsArray(anOperand);
    return aContext.Scalar(anOperand);
}

// Whether OperatorInput would make a single value of the operand.
bool TakesScalar(const Operand& anOperand, bool anElementwise)
{
    // Has to mirror the tests of OperatorInput: if it answered true for an operand that becomes an
    // array there, ApplyBinaryOperand would take its short path and lose all but one element.
    if (std::holds_alternative<ArrayValue>(anOperand))
        return false;
    return !anElementwise || !std::holds_alternative<ReferenceValue>(anOperand) ||
           !std::get<ReferenceValue>(anOperand).IsSingleArea();
}

// The operand's single value: the operand itself when it is one, else aHolder filled by Scalar.
const CellValue& ScalarOf(const CallContext& aContext, const Operand& anOperand, CellValue& aHolder)
{
    // The result points into anOperand or aHolder, so both must outlive its use, and two operands
    // read together need a holder each.
    if (const CellValue* value = std::get_if<CellValue>(&anOperand))
        return *value;
    aHolder = aContext.Scalar(anOperand);
    return aHolder;
}

// An array operand's element, repeating a single row or column across the other's size; #N/A
// where the smaller array has no element.
const CellValue& ElementOf(const Operand& anOperand, std::uint32_t aRow, std::uint32_t aColumn,
                           const CellValue& aMissing)
{
    if (const CellValue* value = std::get_if<CellValue>(&anOperand))
        return *value;
    const ArrayValue& array = std::get<ArrayValue>(anOperand);
    // A 3 by 1 column against a 1 by 4 row gives 3 by 4, each reusing its one column or row. A 2
    // by 2 array against a 3 by 3 one is not repeated: row 2 or column 2, counted from 0, finds
    // aMissing.
    const std::uint32_t row = array.rows == 1 ? 0 : aRow;
    const std::uint32_t column = array.columns == 1 ? 0 : aColumn;
    if (row >= array.rows || column >= array.columns)
        return aMissing;
    return array.At(row, column);
}

std::pair<std::uint32_t, std::uint32_t> SizeOf(const Operand& anOperand)
{
    if (const ArrayValue* array = std::get_if<ArrayValue>(&anOperand))
        return {array->rows, array->columns};
    return {1, 1};
}

Operand ApplyBinaryOperand(const CallContext& aContext, Operator anOperator, const Operand& aLeft,
                           const Operand& aRight, bool anElementwise)
{
    if (IsReferenceOperator(anOperator))
        return ApplyReferenceOperator(anOperator, aLeft, aRight);
    if (TakesScalar(aLeft, anElementwise) && TakesScalar(aRight, anElementwise)) {
        // The common case, two single values: read in place, no operand copied.
        CellValue leftValue;
        CellValue rightValue;
        return ApplyBinary(anOperator, ScalarOf(aContext, aLeft, leftValue), ScalarOf(aContext, aRight, rightValue));
    }
    const Operand left = OperatorInput(aContext, aLeft, anElementwise);
    const Operand right = OperatorInput(aContext, aRight, anElementwise);
    // Two single values can only come from AsArray handing one back, since an operand that was
    // already an array stays one.
    if (std::holds_alternative<CellValue>(left) && std::holds_alternative<CellValue>(right))
        return ApplyBinary(anOperator, std::get<CellValue>(left), std::get<CellValue>(right));
    const auto [leftRows, leftColumns] = SizeOf(left);
    const auto [rightRows, rightColumns] = SizeOf(right);
    ArrayValue result{std::max(leftRows, rightRows), std::max(leftColumns, rightColumns), {}};
    // Multiplied in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and pass. The test
    // also has to precede the reserve, which would otherwise ask for the whole size.
    if (std::uint64_t{result.rows} * result.columns > kMaxArrayCells)
        return CellValue{CellError::Num};
    result.values.reserve(std::size_t{result.rows} * result.columns);
    const CellValue missing = CellError::NA;
    for (std::uint32_t row = 0; row < result.rows; ++row)
        for (std::uint32_t column = 0; column < result.columns; ++column)
            result.values.push_back(
                ApplyBinary(anOperator, ElementOf(left, row, column, missing), ElementOf(right, row, column, missing)));
    return result;
}

Operand ApplyUnaryOperand(const CallContext& aContext, Operator anOperator, const Operand& anOperand,
                          bool anElementwise)
{
    // A copy, so the loop below can overwrite its elements without touching the caller's operand.
    Operand input = OperatorInput(aContext, anOperand, anElementwise);
    if (CellValue* value = std::get_if<CellValue>(&input))
        return ApplyUnary(anOperator, *value);
    ArrayValue& array = std::get<ArrayValue>(input);
    for (CellValue& element : array.values)
        element = ApplyUnary(anOperator, element);
    return input;
}

Operand CallFunction(CallContext& aContext, const Instruction& anInstruction, std::span<Operand> anArguments)
{
    // Tested before the lookup, as kUncomputed is a marker and not a position in the function
    // table.
    if (anInstruction.payload.index == Instruction::kUncomputed)
        return CellValue{CellError::Name};
    const FunctionSpec& function = FunctionAt(anInstruction.payload.index);
    if (anArguments.size() < function.minArguments || anArguments.size() > function.maxArguments)
        return CellValue{CellError::Value};
    return function.implementation(aContext, anArguments);
}

CellValue ResultOf(const CallContext& aContext, const Operand& anOperand)
{
    CellValue value = aContext.Scalar(anOperand);
    if (IsEmptyValue(value))
        return 0.0; // a formula showing an empty cell shows 0
    return value;
}

} // namespace

CellValue Evaluator::Evaluate(const Program& aProgram, const CellAccess& aCells, std::uint32_t aSheet,
                              CellAddress aCell, DynamicReferenceObserver* anObserver)
{
    CallContext context(aCells, aSheet, aCell, anObserver);
    mStack.clear();
    for (const Instruction& instruction : aProgram.code) {
        // Keeps size() - count from wrapping below zero in the Function case. Unary and Binary
        // read one and two operands off the top with no further test, so they depend on count
        // covering them. An early return leaves operands behind, which the next run clears.
        if (mStack.size() < instruction.count)
            return CellError::Value; // a malformed program; the front end never builds one
        switch (instruction.code) {
        case OpCode::Number: mStack.emplace_back(CellValue{instruction.payload.number}); break;
        case OpCode::Text: mStack.emplace_back(CellValue{aProgram.constants->texts[instruction.payload.index]}); break;
        case OpCode::Boolean: mStack.emplace_back(CellValue{instruction.detail != 0}); break;
        case OpCode::Error: mStack.emplace_back(CellValue{static_cast<CellError>(instruction.detail)}); break;
        case OpCode::Missing: mStack.emplace_back(MissingArgument{}); break;
        case OpCode::Reference: mStack.emplace_back(ReferenceOf(instruction.payload.area)); break;
        case OpCode::Array: mStack.emplace_back(aProgram.constants->arrays[instruction.payload.index]); break;
        case OpCode::Unary: {
            Operand result = ApplyUnaryOperand(context, static_cast<Operator>(instruction.detail), mStack.back(),
                                               instruction.elementwise);
            mStack.back() = std::move(result);
            break;
        }
        case OpCode::Binary: {
            // The result is finished before the stack changes, because both operands are
            // references into mStack and pop_back would end the right one.
            Operand result = ApplyBinaryOperand(context, static_cast<Operator>(instruction.detail),
                                                mStack[mStack.size() - 2], mStack.back(), instruction.elementwise);
            mStack.pop_back();
            mStack.back() = std::move(result);
            break;
        }
        case OpCode::Function: {
            // With 5 operands and a count of 3, first is 2: the arguments are positions 2 to 4,
            // and the result ends up at 2.
            const std::size_t first = mStack.size() - instruction.count;
            // The span points straight into the stack's storage, so nothing may be pushed until
            // the call has returned.
            Operand result =
                CallFunction(context, instruction, std::span<Operand>(mStack.data() + first, instruction.count));
            mStack.resize(first);
            mStack.push_back(std::move(result));
            break;
        }
        }
    }
    if (mStack.size() != 1)
        return CellError::Value;
    return ResultOf(context, mStack.back());
}

} // namespace wbs::calc
