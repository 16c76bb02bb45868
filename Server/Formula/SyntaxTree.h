#pragma once
// A formula's syntax tree, the one form every reader and writer of formulas shares: the parser of
// typed text builds it, the canonical text writer and the file's token writer print it, the file's
// token reader builds it, and the evaluator computes it.
//
// The tree is stored flat, in postfix order: every node follows its operands, and the root is the
// last node. Each node records the size of its subtree (itself included), so the operands of node
// i are found by walking back from i - 1 without recursion: its last operand ends at i - 1, the
// one before ends where the last one's subtree starts, and so on. Walking, printing and evaluating
// a tree therefore need no stack deeper than the tree's own storage, whatever its depth.
//
// References are stored resolved: rows and columns are positions on the sheet (0-based), and the
// absolute flags say how each one moves when the formula is copied or filled (a relative one keeps
// its distance from the formula's cell). A tree is tied to the cell it was entered in only through
// that rule, so moving a formula is a walk that shifts the relative positions.

#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace wbs::formula {

enum class NodeKind : std::uint8_t {
    Number,      // number
    Text,        // text, without quotes ("a""b" is stored as a"b)
    Boolean,     // boolean
    Error,       // error literal, #DIV/0!
    Missing,     // an argument left out: the middle one of IF(A1,,2)
    Reference,   // reference: a cell, an area, whole columns or rows, maybe on other sheets
    Name,        // a defined name, by the text it was written with (case kept as defined)
    Array,       // an array constant {1,2;3,4}: array
    Unary,       // op, one operand: + - (prefix) or % (postfix)
    Binary,      // op, two operands
    Parentheses, // one operand, in parentheses the user wrote; kept so the text reads as typed
    Function,    // function: its arguments are its operands
};

enum class Operator : std::uint8_t {
    // Unary
    Plus,
    Negate,
    Percent,
    // Binary, by Excel's precedence from the tightest: reference operators, then ^, * /, + -, &,
    // comparisons. Negation binds tighter than ^ (=-2^2 is 4), % tighter than negation's operand.
    Range,     // A1:B2
    Intersect, // A1:B2 B1:C3 (a space)
    Union,     // (A1,B2) inside parentheses or as a reference argument
    Power,
    Multiply,
    Divide,
    Add,
    Subtract,
    Concatenate,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
};

// One corner of a reference.
struct CellCorner {
    std::uint32_t row = 0;       // 0-based
    std::uint32_t column = 0;    // 0-based
    bool rowAbsolute = false;    // $ before the row number
    bool columnAbsolute = false; // $ before the column letters
    friend bool operator==(const CellCorner&, const CellCorner&) = default;
};

enum class ReferenceShape : std::uint8_t {
    Cell,    // A1: first == last
    Area,    // A1:B2
    Columns, // A:C (first.row = 0, last.row = kMaxRows - 1; row flags unused)
    Rows,    // 3:5 (first.column = 0, last.column = kMaxColumns - 1; column flags unused)
};

struct Reference {
    ReferenceShape shape = ReferenceShape::Cell;
    CellCorner first;
    CellCorner last;
    // The sheets the reference is on, by name as written: none means the formula's own sheet; one
    // name a single other sheet (Sheet2!A1); two names a 3-D range (Sheet1:Sheet3!A1).
    std::vector<std::string> sheets;
    // A reference whose target was deleted (#REF! in the text, tRefErr in a file).
    bool deleted = false;
    // A reference to another sheet, or a 3-D range, whose sheets were deleted: no sheets are left,
    // the cells are kept ("#REF!A1" in the text, an EXTERNSHEET entry of no sheet in a file).
    bool sheetDeleted = false;
    friend bool operator==(const Reference&, const Reference&) = default;
};

// An array constant's elements, row by row: numbers, texts, Booleans or errors.
using ArrayElement = std::variant<double, std::string, bool, CellError>;
struct ArrayConstant {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::vector<ArrayElement> elements; // rows * columns, row-major
    friend bool operator==(const ArrayConstant&, const ArrayConstant&) = default;
};

// A function call. `name` is the canonical (upper-case) name as the text shows it; `builtIn` is the
// function's number in the file format's built-in table, or kNotBuiltIn for a function known only
// by name (newer functions stored with the "_xlfn." prefix, add-ins, unknown names).
struct FunctionCall {
    static constexpr std::uint16_t kNotBuiltIn = 0xFFFF;
    std::string name;
    std::uint16_t builtIn = kNotBuiltIn;
    friend bool operator==(const FunctionCall&, const FunctionCall&) = default;
};

struct Node {
    NodeKind kind = NodeKind::Missing;
    Operator op = Operator::Plus;   // Unary and Binary only
    std::uint16_t operandCount = 0; // 0 for literals, 1 unary, 2 binary, the argument count of a call
    std::uint32_t subtreeSize = 1;  // nodes in this node's subtree, itself included
    std::variant<std::monostate, double, std::string, bool, CellError, Reference, ArrayConstant, FunctionCall> payload;
    friend bool operator==(const Node&, const Node&) = default;
};

// A whole formula: nodes in postfix order, the root last. Never empty once built.
struct SyntaxTree {
    std::vector<Node> nodes;
    friend bool operator==(const SyntaxTree&, const SyntaxTree&) = default;
};

// The index of the first node of node i's subtree. The operands of node i are the subtrees ending
// at i - 1, then at SubtreeStart(i - 1) - 1, and so on: last operand first.
inline std::size_t SubtreeStart(const SyntaxTree& aTree, std::size_t aNode)
{
    return aNode + 1 - aTree.nodes[aNode].subtreeSize;
}

} // namespace wbs::formula
