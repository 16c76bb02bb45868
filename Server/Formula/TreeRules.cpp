/*
 * Checks a syntax tree against the rules of typed formulas: its postfix structure, nesting,
 * payloads, literals, names, operators and argument counts. FollowsTypedRules makes one pass from
 * the root down to the first node, without recursion, and asks the helpers about each node it
 * meets. Names are judged by running the lexer over them, so they follow the same rules as typed
 * text. The first broken rule ends the pass with false.
 */
#include "Server/Formula/TreeRules.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FunctionTable.h"
#include "Server/Formula/Lexer.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Workbook/CellErrors.h"

#include <cmath>
#include <string>
#include <vector>

namespace wbs::formula {
namespace {

// Whether aText is exactly one token of aKind whose text is aText's (without any "(").
bool IsOneToken(std::string_view aText, std::string_view aName, TokenKind aKind)
{
    const ParseContext anySheet;
    Lexer lexer(aText, anySheet);
    try {
        Token token;
        lexer.Next(token);
        // A space in front, or token text that differs from the name, means the name would not
        // read back as itself.
        if (token.kind != aKind || token.spaceBefore || token.text != aName)
            return false;
        lexer.Next(token);
        return token.kind == TokenKind::End;
    } catch (const FormulaError&) {
        return false;
    }
}

bool IsKnownError(CellError anError) { return !CellErrorText(anError).empty(); }

// Whether the payload is the one the node's kind carries.
bool PayloadFits(const Node& aNode)
{
    // FollowsTypedRules asks this before the leaf and call rules, because std::get there throws
    // when the payload is of another type.
    switch (aNode.kind) {
    case NodeKind::Number: return std::holds_alternative<double>(aNode.payload);
    case NodeKind::Text:
    case NodeKind::Name: return std::holds_alternative<std::string>(aNode.payload);
    case NodeKind::Boolean: return std::holds_alternative<bool>(aNode.payload);
    case NodeKind::Error: return std::holds_alternative<CellError>(aNode.payload);
    case NodeKind::Reference: return std::holds_alternative<Reference>(aNode.payload);
    case NodeKind::Array: return std::holds_alternative<ArrayConstant>(aNode.payload);
    case NodeKind::Function: return std::holds_alternative<FunctionCall>(aNode.payload);
    default: return true;
    }
}

bool FollowsLeafRules(const Node& aNode)
{
    switch (aNode.kind) {
    case NodeKind::Number: return std::isfinite(std::get<double>(aNode.payload));
    case NodeKind::Text: return Utf16Length(std::get<std::string>(aNode.payload)) <= kMaxTextLength;
    case NodeKind::Error: return IsKnownError(std::get<CellError>(aNode.payload));
    case NodeKind::Name: return IsValidName(std::get<std::string>(aNode.payload));
    case NodeKind::Reference: {
        const Reference& reference = std::get<Reference>(aNode.payload);
        // This answers before the position checks, so the corners of a deleted reference are not
        // looked at.
        if (reference.deleted)
            return !reference.sheets.empty() && !reference.sheetDeleted; // without a sheet, it is the error #REF!
        if (reference.sheetDeleted && !reference.sheets.empty())
            return false;
        // Both corners are checked whatever the shape, so a single cell needs a last within the
        // grid as well.
        return reference.first.row < kMaxRows && reference.last.row < kMaxRows &&
               reference.first.column < kMaxColumns && reference.last.column < kMaxColumns &&
               reference.sheets.size() <= 2;
    }
    case NodeKind::Array: {
        const ArrayConstant& array = std::get<ArrayConstant>(aNode.payload);
        // The product is taken in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32 bits
        // and match an empty list.
        if (array.rows == 0 || array.columns == 0 || std::uint64_t{array.rows} * array.columns != array.elements.size())
            return false;
        for (const ArrayElement& element : array.elements) {
            if (const auto* number = std::get_if<double>(&element); number && !std::isfinite(*number))
                return false;
            if (const auto* text = std::get_if<std::string>(&element); text && Utf16Length(*text) > kMaxTextLength)
                return false;
            if (const auto* error = std::get_if<CellError>(&element); error && !IsKnownError(*error))
                return false;
        }
        return true;
    }
    default: return true;
    }
}

bool FollowsCallRules(const Node& aNode)
{
    const auto& call = std::get<FunctionCall>(aNode.payload);
    if (aNode.operandCount > kMaxArguments)
        return false;
    // A function found in the table must carry the table's own spelling and an argument count
    // within its bounds; for another one, the name has to read as a function's.
    if (const FunctionInfo* function = FunctionOf(call))
        return call.name == function->name && aNode.operandCount >= function->minArgs &&
               aNode.operandCount <= function->maxArgs;
    return IsValidFunctionName(call.name);
}

} // namespace

bool IsValidName(std::string_view aName) { return IsOneToken(aName, aName, TokenKind::Name); }

bool IsValidFunctionName(std::string_view aName)
{
    // The name is tested as it stands in a formula, with its "(" after it; aName goes along
    // without it, since the token's text leaves it out.
    return IsOneToken(std::string(aName) + "(", aName, TokenKind::Function);
}

bool FollowsTypedRules(const SyntaxTree& aTree)
{
    const std::size_t count = aTree.nodes.size();
    // The root must span the whole list, or some nodes would belong to no part of the formula.
    if (count == 0 || aTree.nodes.back().subtreeSize != count)
        return false;
    // From the root down: each node's nesting and whether it stands as a call's argument (in a
    // thread's own storage, kept from one tree to the next).
    thread_local std::vector<std::uint8_t> nesting;
    thread_local std::vector<std::uint8_t> isArgument;
    nesting.assign(count, 0);
    isArgument.assign(count, 0);
    // Operands come before their node in postfix order, so going backwards fills in an operand's
    // nesting and isArgument before the operand itself is visited.
    for (std::size_t i = count; i-- > 0;) {
        const Node& node = aTree.nodes[i];
        if (node.subtreeSize == 0 || node.subtreeSize > i + 1)
            return false;
        const bool nests = node.kind == NodeKind::Function || node.kind == NodeKind::Parentheses;
        // The nesting of a node counts the calls and parentheses around it; signs and binary
        // operators pass it on unchanged.
        if (nests && nesting[i] >= kMaxNesting)
            return false;
        if (!PayloadFits(node) || (node.kind == NodeKind::Missing && !isArgument[i]))
            return false;
        // A call without arguments, such as PI(), has no operands to walk but must still pass the
        // call rules.
        if (node.kind == NodeKind::Function && node.operandCount == 0) {
            if (node.subtreeSize != 1 || !FollowsCallRules(node))
                return false;
            continue;
        }
        if (node.operandCount == 0) {
            if (node.subtreeSize != 1 || !FollowsLeafRules(node))
                return false;
            continue;
        }
        // Operands are found from the last to the first. In 1+SUM(2,3) the + is node 4 with size
        // 5: its last operand is SUM at 3 with size 3, which moves end to 1, and the other is the
        // 1 at node 0. Their sizes add up to 4, and one more for the + matches its 5.
        std::size_t end = i;
        std::uint32_t operandNodes = 0;
        for (std::uint16_t k = 0; k < node.operandCount; ++k) {
            if (end == 0)
                return false;
            const std::size_t operand = end - 1;
            // The operand's own visit comes later, but SubtreeStart needs a size that fits already
            // here.
            if (aTree.nodes[operand].subtreeSize > operand + 1)
                return false;
            nesting[operand] = static_cast<std::uint8_t>(nesting[i] + (nests ? 1 : 0));
            isArgument[operand] = node.kind == NodeKind::Function ? 1 : 0;
            operandNodes += aTree.nodes[operand].subtreeSize;
            end = SubtreeStart(aTree, operand);
        }
        if (operandNodes + 1 != node.subtreeSize)
            return false;
        switch (node.kind) {
        case NodeKind::Unary:
            if (node.operandCount != 1 ||
                (node.op != Operator::Plus && node.op != Operator::Negate && node.op != Operator::Percent))
                return false;
            break;
        case NodeKind::Binary: {
            if (node.operandCount != 2 || node.op == Operator::Plus || node.op == Operator::Negate ||
                node.op == Operator::Percent)
                return false;
            // The walk above has checked the operands' sizes, so both roots can be reached: the
            // right one at i - 1, the left one just before the right subtree starts.
            const bool referenceOperator =
                node.op == Operator::Range || node.op == Operator::Intersect || node.op == Operator::Union;
            if (referenceOperator &&
                (!IsReferenceNode(aTree, i - 1) || !IsReferenceNode(aTree, SubtreeStart(aTree, i - 1) - 1)))
                return false;
            break;
        }
        case NodeKind::Parentheses:
            if (node.operandCount != 1)
                return false;
            break;
        case NodeKind::Function:
            if (!FollowsCallRules(node))
                return false;
            break;
        default: return false; // a leaf with operands
        }
    }
    return true;
}

} // namespace wbs::formula
