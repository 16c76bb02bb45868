/*
 * Compiles a formula's syntax tree into a flat program for a stack evaluator, operands before the
 * operation that takes them. Compile starts Emit on the tree; Emit first has ArrayContexts mark
 * the nodes that work element by element, then turns the nodes into instructions in order, calling
 * itself for the definition of a name. Sheets and names are looked up here and their results built
 * into the program, so a program must be compiled again to see a later change to either. What
 * cannot be resolved becomes an instruction that yields an error value, so compiling goes on.
 */
#include "Server/Calc/Compiler.h"

#include "Server/Calc/FunctionLibrary.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/FunctionTable.h"

#include <algorithm>
#include <vector>

namespace wbs::calc {
namespace {

using formula::Node;
using formula::NodeKind;

// The highest index a named sheet may have, so that it fits the 16-bit sheet fields of PackedArea.
constexpr std::uint16_t kMaxSheetIndex = 0xFFFE;

// The constants are allocated at the first text or array, so a formula without either carries just
// a null pointer.
ProgramConstants& Constants(Program& aProgram)
{
    if (!aProgram.constants)
        aProgram.constants = std::make_unique<ProgramConstants>();
    return *aProgram.constants;
}

Instruction ErrorInstruction(CellError anError)
{
    Instruction instruction;
    instruction.code = OpCode::Error;
    instruction.detail = static_cast<std::uint8_t>(anError);
    return instruction;
}

std::optional<std::uint32_t> SheetOf(const std::string& aName, const CellAccess& aCells)
{
    const auto sheet = aCells.FindSheet(aName);
    return sheet && *sheet <= kMaxSheetIndex ? sheet : std::nullopt;
}

// A reference without a sheet name means the formula's own sheet; with one name, front and back
// are the same entry. Sheets and corners are put in ascending order, so a range from sheet 2 back
// to sheet 0 is stored as 0 to 2, and B5:A1 as A1:B5.
Instruction ReferenceInstruction(const formula::Reference& aReference, std::uint32_t aSheet, const CellAccess& aCells)
{
    if (aReference.deleted || aReference.sheetDeleted || aReference.sheets.size() > 2)
        return ErrorInstruction(CellError::Ref);
    std::uint32_t first = aSheet;
    std::uint32_t last = aSheet;
    if (!aReference.sheets.empty()) {
        const auto from = SheetOf(aReference.sheets.front(), aCells);
        const auto to = SheetOf(aReference.sheets.back(), aCells);
        if (!from || !to)
            return ErrorInstruction(CellError::Ref);
        first = std::min(*from, *to);
        last = std::max(*from, *to);
    }
    const std::uint32_t firstRow = std::min(aReference.first.row, aReference.last.row);
    const std::uint32_t lastRow = std::max(aReference.first.row, aReference.last.row);
    const std::uint32_t firstColumn = std::min(aReference.first.column, aReference.last.column);
    const std::uint32_t lastColumn = std::max(aReference.first.column, aReference.last.column);
    // Checking the larger row and column is enough, as the smaller ones cannot exceed them. It
    // must precede the casts to 16 bits, which would otherwise cut a column down to a different
    // one.
    if (lastRow >= kMaxRows || lastColumn >= kMaxColumns)
        return ErrorInstruction(CellError::Ref);
    Instruction instruction;
    instruction.code = OpCode::Reference;
    instruction.payload.area = PackedArea{firstRow,
                                          lastRow,
                                          static_cast<std::uint16_t>(firstColumn),
                                          static_cast<std::uint16_t>(lastColumn),
                                          static_cast<std::uint16_t>(first),
                                          static_cast<std::uint16_t>(last)};
    return instruction;
}

ArrayValue ArrayOf(const formula::ArrayConstant& aConstant)
{
    ArrayValue array{aConstant.rows, aConstant.columns, {}};
    array.values.reserve(aConstant.elements.size());
    for (const formula::ArrayElement& element : aConstant.elements)
        std::visit([&](const auto& aValue) { array.values.emplace_back(aValue); }, element);
    // Makes the number of values match the declared size whatever the element list held: a 2 by 3
    // constant with five elements gets an empty sixth.
    array.values.resize(std::size_t{array.rows} * array.columns, std::monostate{});
    return array;
}

// Which nodes lie inside an argument that a function takes as an array (SUMPRODUCT's, by the
// function table's argument classes): there the operators work on whole ranges element by
// element. Walked from the root down, in one pass over the flat tree; empty when nothing is.
std::vector<bool> ArrayContexts(const formula::SyntaxTree& aTree)
{
    std::vector<bool> inArrayContext;
    if (std::ranges::none_of(aTree.nodes, [](const Node& aNode) { return aNode.kind == NodeKind::Function; }))
        return inArrayContext; // no function, no array argument: nothing to mark (and nothing to allocate)
    inArrayContext.assign(aTree.nodes.size(), false);
    // Operands stand before their operator in the tree, so going backwards settles a node's own
    // mark before it is handed down to its operands.
    for (std::size_t index = aTree.nodes.size(); index-- > 0;) {
        const Node& node = aTree.nodes[index];
        const bool childContext = inArrayContext[index];
        const formula::FunctionInfo* function =
            node.kind == NodeKind::Function ? formula::FindFunction(std::get<formula::FunctionCall>(node.payload).name)
                                            : nullptr;
        // Operands come last first: the call's argument number counts down.
        std::size_t child = index;
        // In SUMPRODUCT(A1:A3,B1:B3*2) the nodes are A1:A3, B1:B3, 2, * and the call at 4.
        // Argument 1 ends at 3, the *, whose subtree starts at 1, so argument 0 ends at 0. The *
        // later passes its mark on to nodes 2 and 1.
        for (std::uint16_t operand = 0; operand < node.operandCount && child > 0; ++operand) {
            const std::size_t last = child - 1;
            const std::size_t argument = node.operandCount - 1u - operand;
            inArrayContext[last] = childContext || (function && function->ArgClass(argument) == 'A');
            child = formula::SubtreeStart(aTree, last);
        }
    }
    return inArrayContext;
}

// Makes one instruction from one node, and records in aProgram the constants and properties that
// do not fit in the instruction.
Instruction Translate(const Node& aNode, bool anArrayContext, std::uint32_t aSheet, const CellAccess& aCells,
                      Program& aProgram)
{
    Instruction instruction;
    instruction.count = aNode.operandCount;
    instruction.elementwise = anArrayContext;
    switch (aNode.kind) {
    case NodeKind::Number:
        instruction.code = OpCode::Number;
        instruction.payload.number = std::get<double>(aNode.payload);
        break;
    case NodeKind::Text:
        instruction.code = OpCode::Text;
        // The size before the push is the position the text is about to take, so the index must be
        // read first.
        instruction.payload.index = static_cast<std::uint32_t>(Constants(aProgram).texts.size());
        Constants(aProgram).texts.push_back(std::get<std::string>(aNode.payload));
        break;
    case NodeKind::Boolean:
        instruction.code = OpCode::Boolean;
        instruction.detail = std::get<bool>(aNode.payload) ? 1 : 0;
        break;
    case NodeKind::Error: return ErrorInstruction(std::get<CellError>(aNode.payload));
    case NodeKind::Missing: instruction.code = OpCode::Missing; break;
    case NodeKind::Reference: return ReferenceInstruction(std::get<formula::Reference>(aNode.payload), aSheet, aCells);
    case NodeKind::Name: return ErrorInstruction(CellError::Name); // Emit puts the definition in its place
    case NodeKind::Array:
        instruction.code = OpCode::Array;
        instruction.payload.index = static_cast<std::uint32_t>(Constants(aProgram).arrays.size());
        Constants(aProgram).arrays.push_back(ArrayOf(std::get<formula::ArrayConstant>(aNode.payload)));
        break;
    case NodeKind::Unary:
        instruction.code = OpCode::Unary;
        instruction.detail = static_cast<std::uint8_t>(aNode.op);
        break;
    case NodeKind::Binary:
        instruction.code = OpCode::Binary;
        instruction.detail = static_cast<std::uint8_t>(aNode.op);
        break;
    case NodeKind::Parentheses: break; // not translated: Compile skips it
    case NodeKind::Function: {
        instruction.code = OpCode::Function;
        const auto function = FindFunction(std::get<formula::FunctionCall>(aNode.payload).name);
        // An unknown function still gets its instruction, marked kUncomputed, and the flag set
        // below lets the engine see that the whole formula cannot be computed.
        instruction.payload.index = function.value_or(Instruction::kUncomputed);
        if (!function) {
            aProgram.callsUncomputed = true;
        } else {
            // These flags are only ever raised: one volatile call marks the whole program, even
            // when it comes from the definition of a name, since that is emitted into the same
            // program.
            aProgram.isVolatile = aProgram.isVolatile || FunctionAt(*function).isVolatile;
            aProgram.dynamicReferences = aProgram.dynamicReferences || FunctionAt(*function).dynamicReferences;
        }
        break;
    }
    }
    return instruction;
}

} // namespace

namespace {

// Names defined by names deeper than this (or by themselves) give #NAME?.
constexpr int kMaxNameDepth = 16;

// The tree's instructions in postfix order. A defined name's definition takes the name's place:
// its instructions leave one value on the stack, as the name's one instruction would. Its
// relative references, kept as seen from A1, move to the formula's cell round the sheet's edges
// (a name one row up, used in row 1, reads the last row), as the application takes them.
void Emit(const formula::SyntaxTree& aTree, bool anArrayContext, std::uint32_t aSheet, CellAddress aCell,
          const CellAccess& aCells, Program& aProgram, int aDepth)
{
    const std::vector<bool> arrayContexts = ArrayContexts(aTree);
    for (std::size_t index = 0; index < aTree.nodes.size(); ++index) {
        const Node& node = aTree.nodes[index];
        if (node.kind == NodeKind::Parentheses)
            continue; // the operand stays on the stack as it is
        // The caller's context is added because a definition is marked on its own tree, which
        // knows nothing of where the name stands. A name used inside an array argument thus has
        // its operators work element by element too.
        const bool arrayContext = anArrayContext || (!arrayContexts.empty() && arrayContexts[index]);
        if (node.kind == NodeKind::Name) {
            // At the depth limit the lookup is skipped, which ends a name defined by itself: it is
            // expanded 16 times, and the innermost use becomes #NAME?.
            const formula::SyntaxTree* definition =
                aDepth < kMaxNameDepth ? aCells.NameDefinition(std::get<std::string>(node.payload), aSheet) : nullptr;
            if (definition && !definition->nodes.empty()) {
                const std::size_t before = aProgram.code.size();
                // Moving the references changes the tree, and the definition is shared by the
                // formulas that use the name, so the move is made on a copy.
                formula::SyntaxTree placed = *definition;
                formula::WrapFormula(placed, aCell.row, aCell.column);
                Emit(placed, arrayContext, aSheet, aCell, aCells, aProgram, aDepth + 1);
                // A definition that produced no instruction would leave the stack one value short
                // for the operator that follows, so such a name gets #NAME? instead.
                if (aProgram.code.size() > before)
                    continue;
            }
            aProgram.code.push_back(ErrorInstruction(CellError::Name));
            continue;
        }
        aProgram.code.push_back(Translate(node, arrayContext, aSheet, aCells, aProgram));
    }
}

} // namespace

Program Compile(const formula::SyntaxTree& aTree, std::uint32_t aSheet, CellAddress aCell, const CellAccess& aCells)
{
    Program program;
    program.code.reserve(aTree.nodes.size());
    Emit(aTree, false, aSheet, aCell, aCells, program, 0);
    // A program has at least one instruction, so evaluating it has a result to give even for an
    // empty tree.
    if (program.code.empty())
        program.code.push_back(ErrorInstruction(CellError::Value));
    // The reserve counted parentheses, which produce no instruction, and programs are kept as long
    // as their formulas, so the spare room is given back.
    program.code.shrink_to_fit();
    return program;
}

} // namespace wbs::calc
