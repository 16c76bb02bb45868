/*
 * Renders a formula's SyntaxTree as one string that a test can compare with an expected literal.
 * The nodes lie in a flat vector, operands before their operator and the root last, so Shape
 * starts at the last node, walks backwards to find where each operand ends, and recurses into the
 * operands. OperatorName supplies the head of unary and binary nodes, while leaves return their
 * text at once.
 */
#pragma once
// A tree written as nested prefix forms, "(+ A1 10)", so that a test states the structure the
// parser or the token reader built, and the canonical text does not hide a wrong grouping.

#include "Server/Formula/FormulaText.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/SyntaxTree.h"

#include <string>
#include <vector>

namespace wbs::formula::test {

inline std::string OperatorName(Operator anOperator)
{
    switch (anOperator) {
    case Operator::Plus: return "u+";
    case Operator::Negate: return "u-";
    case Operator::Percent: return "%";
    case Operator::Range: return ":";
    case Operator::Intersect: return "isect";
    case Operator::Union: return "union";
    case Operator::Power: return "^";
    case Operator::Multiply: return "*";
    case Operator::Divide: return "/";
    case Operator::Add: return "+";
    case Operator::Subtract: return "-";
    case Operator::Concatenate: return "&";
    case Operator::Equal: return "=";
    case Operator::NotEqual: return "<>";
    case Operator::Less: return "<";
    case Operator::LessEqual: return "<=";
    case Operator::Greater: return ">";
    case Operator::GreaterEqual: return ">=";
    }
    // Reached only by a value that no case names. With no default in the switch, a compiler that
    // warns about unhandled enumerators can point out a newly added operator.
    return "?";
}

// Trees in the tests are small: this one may recurse.
inline std::string Shape(const SyntaxTree& aTree, std::size_t aNode)
{
    const Node& node = aTree.nodes[aNode];
    std::vector<std::size_t> operands;
    std::size_t end = aNode;
    // The last operand ends just before its operator, and each earlier one just before the start
    // of the next. For 1+2*3, stored as 1 2 3 * +, the root at index 4 finds operand 3, jumps to
    // its start at 1, then finds 0; inserting at the front gives 0, 3.
    for (std::uint16_t i = 0; i < node.operandCount; ++i) {
        operands.insert(operands.begin(), end - 1);
        end = SubtreeStart(aTree, end - 1);
    }
    std::string head;
    switch (node.kind) {
    case NodeKind::Number: return NumberText(std::get<double>(node.payload));
    case NodeKind::Text: return "\"" + std::get<std::string>(node.payload) + "\"";
    case NodeKind::Boolean: return std::get<bool>(node.payload) ? "TRUE" : "FALSE";
    case NodeKind::Error: return "#" + std::to_string(static_cast<int>(std::get<CellError>(node.payload)));
    case NodeKind::Missing: return "missing";
    case NodeKind::Reference: {
        std::string text;
        AppendReference(text, std::get<Reference>(node.payload));
        return text;
    }
    case NodeKind::Name: return "name:" + std::get<std::string>(node.payload);
    // Elements are left out, so two different arrays have the same shape; tests compare the
    // contents through the canonical text.
    case NodeKind::Array: return "array";
    case NodeKind::Unary:
    case NodeKind::Binary: head = OperatorName(node.op); break;
    case NodeKind::Parentheses: head = "()"; break;
    case NodeKind::Function: head = std::get<FunctionCall>(node.payload).name; break;
    }
    std::string text = "(" + head;
    for (const std::size_t operand : operands)
        text += " " + Shape(aTree, operand);
    return text + ")";
}

// An empty tree has no last node, and size() - 1 would wrap around to a huge index.
inline std::string Shape(const SyntaxTree& aTree)
{
    return aTree.nodes.empty() ? std::string() : Shape(aTree, aTree.nodes.size() - 1);
}

} // namespace wbs::formula::test
