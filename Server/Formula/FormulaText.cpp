// The text writer walks the tree in the order the text reads (operands around their operators)
// with a stack of pieces still to write, so that any depth of tree writes in linear time without
// recursion.

#include "Server/Formula/FormulaText.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/Lexer.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Workbook/CellErrors.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace wbs::formula {
namespace {

constexpr int kAtom = 100;

int Precedence(const Node& aNode)
{
    if (aNode.kind == NodeKind::Unary)
        return aNode.op == Operator::Percent ? 50 : 60;
    if (aNode.kind != NodeKind::Binary)
        return kAtom;
    switch (aNode.op) {
    case Operator::Range: return 90;
    case Operator::Intersect: return 80;
    case Operator::Union: return 70;
    case Operator::Power: return 40;
    case Operator::Multiply:
    case Operator::Divide: return 30;
    case Operator::Add:
    case Operator::Subtract: return 20;
    case Operator::Concatenate: return 10;
    default: return 0;
    }
}

std::string_view OperatorText(Operator anOperator)
{
    switch (anOperator) {
    case Operator::Plus: return "+";
    case Operator::Negate: return "-";
    case Operator::Percent: return "%";
    case Operator::Range: return ":";
    case Operator::Intersect: return " ";
    case Operator::Union: return ",";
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
    return "?";
}

void AppendText(std::string& aText, std::string_view aContent)
{
    aText += '"';
    for (const char character : aContent) {
        if (character == '"')
            aText += '"';
        aText += character;
    }
    aText += '"';
}

void AppendError(std::string& aText, CellError anError)
{
    const std::string_view literal = CellErrorText(anError);
    aText += literal.empty() ? CellErrorText(CellError::NA) : literal;
}

void AppendArray(std::string& aText, const ArrayConstant& anArray)
{
    aText += '{';
    for (std::size_t i = 0; i < anArray.elements.size(); ++i) {
        if (i > 0)
            aText += anArray.columns != 0 && i % anArray.columns == 0 ? ';' : ',';
        std::visit(
            [&](const auto& aValue) {
                using T = std::decay_t<decltype(aValue)>;
                if constexpr (std::is_same_v<T, double>)
                    aText += NumberText(aValue);
                else if constexpr (std::is_same_v<T, std::string>)
                    AppendText(aText, aValue);
                else if constexpr (std::is_same_v<T, bool>)
                    aText += aValue ? "TRUE" : "FALSE";
                else
                    AppendError(aText, aValue);
            },
            anArray.elements[i]);
    }
    aText += '}';
}

// The nodes whose text comes first and last in the text of node i: walking down the left or the
// right edge of the operators. Other nodes are their own first and last.
std::size_t FirstPiece(const SyntaxTree& aTree, std::size_t aNode)
{
    for (;;) {
        const Node& node = aTree.nodes[aNode];
        if (node.kind == NodeKind::Binary)
            aNode = SubtreeStart(aTree, aNode - 1) - 1;
        else if (node.kind == NodeKind::Unary && node.op == Operator::Percent)
            aNode = aNode - 1;
        else
            return aNode;
    }
}

std::size_t LastPiece(const SyntaxTree& aTree, std::size_t aNode)
{
    for (;;) {
        const Node& node = aTree.nodes[aNode];
        if (node.kind == NodeKind::Binary || (node.kind == NodeKind::Unary && node.op != Operator::Percent))
            aNode = aNode - 1;
        else
            return aNode;
    }
}

// The text of a reference or a name; nothing for other nodes.
std::optional<std::string> PlainPieceText(const SyntaxTree& aTree, std::size_t aNode)
{
    const Node& node = aTree.nodes[aNode];
    if (node.kind == NodeKind::Name)
        return std::get<std::string>(node.payload);
    if (node.kind != NodeKind::Reference)
        return std::nullopt;
    std::string text;
    AppendReference(text, std::get<Reference>(node.payload));
    return text;
}

// Whether "left:right" would read back as one token reaching over the colon: "A" and "B" become the
// columns A:B, "Sheet2!A1" and "B2" the area Sheet2!A1:B2 on Sheet2 alone, "Sheet1" and
// "Sheet2!A1" a 3-D reference. The right side then keeps to itself in parentheses, even where the
// joined reference would cover the same cells: a chain of colons pairs its references from the
// left, so one join would regroup the rest.
bool WouldJoin(const SyntaxTree& aTree, std::size_t aLeft, std::size_t aRight)
{
    const std::optional<std::string> left = PlainPieceText(aTree, LastPiece(aTree, aLeft));
    const std::optional<std::string> right = PlainPieceText(aTree, FirstPiece(aTree, aRight));
    if (!left || !right)
        return false;
    const std::string joined = *left + ":" + *right;
    const ParseContext anySheet;
    Lexer lexer(joined, anySheet);
    try {
        Token token;
        lexer.Next(token);
        lexer.Next(token);
        return token.kind != TokenKind::Colon || token.position != left->size();
    } catch (const FormulaError&) {
        return true;
    }
}

// A piece still to write: a node (in parentheses or not), or a fixed text.
struct Piece {
    std::size_t node = 0;
    bool parenthesized = false;
    std::string_view text;
    bool isText = false;
};

// The pieces' stack of this thread. Reached through a call the compiler keeps: in a shared module
// every use of a thread-local variable costs a call of its own, so each text reaches it once.
[[gnu::noinline]] std::vector<Piece>& ThreadPieces()
{
    thread_local std::vector<Piece> pieces;
    return pieces;
}

class TextWriter {
public:
    // The pieces' stack is kept from one text to the next: writing a text allocates only the text.
    TextWriter(const SyntaxTree& aTree, std::vector<Piece>& aPieces) : mTree(aTree), mPieces(aPieces)
    {
        mPieces.clear();
    }

    // Into aText, which keeps its storage from one text to the next.
    void Run(std::string& aText)
    {
        std::string& text = aText;
        text.assign(1, '=');
        if (mTree.nodes.empty())
            return;
        const std::size_t root = mTree.nodes.size() - 1;
        mPieces.push_back(Piece{root, IsUnion(root), {}, false});
        while (!mPieces.empty()) {
            const Piece piece = mPieces.back();
            mPieces.pop_back();
            if (piece.isText)
                text += piece.text;
            else if (piece.parenthesized)
                Parenthesized(piece.node);
            else
                Expand(piece.node, text);
        }
    }

private:
    const SyntaxTree& mTree;
    std::vector<Piece>& mPieces;

    bool IsUnion(std::size_t aNode) const
    {
        const Node& node = mTree.nodes[aNode];
        return node.kind == NodeKind::Binary && node.op == Operator::Union;
    }

    // Pieces are taken from the back: each node pushes its parts last first.
    void PushText(std::string_view aText) { mPieces.push_back(Piece{0, false, aText, true}); }
    void PushNode(std::size_t aNode, bool aParenthesized)
    {
        mPieces.push_back(Piece{aNode, aParenthesized, {}, false});
    }

    void Parenthesized(std::size_t aNode)
    {
        PushText(")");
        PushNode(aNode, false);
        PushText("(");
    }

    void Expand(std::size_t aNode, std::string& aText)
    {
        const Node& node = mTree.nodes[aNode];
        switch (node.kind) {
        case NodeKind::Number: AppendNumber(aText, std::get<double>(node.payload)); break;
        case NodeKind::Text: AppendText(aText, std::get<std::string>(node.payload)); break;
        case NodeKind::Boolean: aText += std::get<bool>(node.payload) ? "TRUE" : "FALSE"; break;
        case NodeKind::Error: AppendError(aText, std::get<CellError>(node.payload)); break;
        case NodeKind::Missing: break;
        case NodeKind::Reference: AppendReference(aText, std::get<Reference>(node.payload)); break;
        case NodeKind::Name: aText += std::get<std::string>(node.payload); break;
        case NodeKind::Array: AppendArray(aText, std::get<ArrayConstant>(node.payload)); break;
        case NodeKind::Parentheses: Parenthesized(aNode - 1); break;
        case NodeKind::Unary: {
            const bool parenthesized = Precedence(mTree.nodes[aNode - 1]) < Precedence(node);
            if (node.op == Operator::Percent) {
                PushText("%");
                PushNode(aNode - 1, parenthesized);
            } else {
                PushNode(aNode - 1, parenthesized);
                PushText(OperatorText(node.op));
            }
            break;
        }
        case NodeKind::Binary: {
            const std::size_t right = aNode - 1;
            const std::size_t left = SubtreeStart(mTree, right) - 1;
            const int precedence = Precedence(node);
            // Operators of one level associate to the left: a right operand of the same level
            // keeps its parentheses.
            const bool rightParenthesized = Precedence(mTree.nodes[right]) <= precedence ||
                                            (node.op == Operator::Range && WouldJoin(mTree, left, right));
            PushNode(right, rightParenthesized);
            const bool leftParenthesized = Precedence(mTree.nodes[left]) < precedence;
            if (!leftParenthesized && mTree.nodes[left].operandCount == 0 &&
                mTree.nodes[left].kind != NodeKind::Function) {
                // A leaf on the left is written at once, with the operator: the common A1+10.
                Expand(left, aText);
                aText += OperatorText(node.op);
                break;
            }
            PushText(OperatorText(node.op));
            PushNode(left, leftParenthesized);
            break;
        }
        case NodeKind::Function: {
            aText += std::get<FunctionCall>(node.payload).name;
            aText += '(';
            PushText(")");
            // The arguments, found from the last: each ends where the one after it starts.
            std::size_t end = aNode;
            for (std::uint16_t i = 0; i < node.operandCount; ++i) {
                const std::size_t argument = end - 1;
                if (i > 0)
                    PushText(",");
                PushNode(argument, IsUnion(argument));
                end = SubtreeStart(mTree, argument);
            }
            break;
        }
        }
    }
};

} // namespace

std::string WriteFormulaText(const SyntaxTree& aTree)
{
    // A short formula's text stays within the string's own storage: nothing is allocated for it.
    std::string text;
    TextWriter(aTree, ThreadPieces()).Run(text);
    return text;
}

void AppendNumber(std::string& aText, double aNumber)
{
    // Whole numbers, the most common ones, are written in place.
    if (aNumber > -1e15 && aNumber < 1e15 && aNumber == static_cast<double>(static_cast<std::int64_t>(aNumber))) {
        char buffer[24];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, aNumber == 0 ? 0 : static_cast<std::int64_t>(aNumber)).ptr;
        aText.append(buffer, end);
        return;
    }
    aText += NumberText(aNumber);
}

std::string NumberText(double aNumber)
{
    char buffer[40];
    if (aNumber == 0)
        return "0";
    if (aNumber > -1e15 && aNumber < 1e15 && aNumber == static_cast<double>(static_cast<std::int64_t>(aNumber))) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(aNumber)).ptr;
        return std::string(buffer, end);
    }
    // The shortest digits that read back as the same number, and their decimal exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, aNumber, std::chars_format::scientific);
    if (result.ec != std::errc())
        return "0";
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char character : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (character != '.')
            digits += character;
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(e + (scientific[e + 1] == '+' ? 2 : 1));
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    std::string text = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits.front();
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            text += digits;
            text.append(integerDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, integerDigits);
            text += '.';
            text.append(digits, integerDigits);
        }
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

} // namespace wbs::formula
