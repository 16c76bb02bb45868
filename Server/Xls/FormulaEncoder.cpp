// Formula text to tokens: the lexer and the parser build a tree; the emitter here writes it in
// reverse Polish order, choosing each operand's token class from its context.

#include "Server/Xls/FormulaTokens.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FormulaParser.h"
#include "Server/Xls/FunctionTable.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cmath>

namespace wbs::xls {

// Turns formula text into the token bytes a file stores. EncodeFormula has the text lexed and
// parsed, then an Emitter walks the tree from its root, appending a node's operands to FOut before
// the node's own token, and Take hands the bytes over. References with a sheet and calls of
// functions outside the table also add entries to the context's ExternSheets; the tokens hold
// positions in those lists, so entries must keep their order once added. Text that cannot be
// written ends in a FormulaError.
std::uint16_t ExternSheets::IndexOf(std::uint16_t aFirst, std::uint16_t aLast) {
    const auto entry = std::make_pair(aFirst, aLast);
    const auto found = std::find(FEntries.begin(), FEntries.end(), entry);
    if (found != FEntries.end()) return static_cast<std::uint16_t>(found - FEntries.begin());
    FEntries.push_back(entry);
    return static_cast<std::uint16_t>(FEntries.size() - 1);
}

// Names are numbered from 1, so after an append the list's size is the new number. A name already
// listed gets its old number back.
std::pair<std::uint16_t, std::uint16_t> ExternSheets::AddInName(const std::string& aName) {
    const std::uint16_t entry = IndexOf(kAddInSheets, kAddInSheets);
    const auto found = std::find(FAddInNames.begin(), FAddInNames.end(), aName);
    if (found != FAddInNames.end()) return {entry, static_cast<std::uint16_t>(found - FAddInNames.begin() + 1)};
    FAddInNames.push_back(aName);
    return {entry, static_cast<std::uint16_t>(FAddInNames.size())};
}

// The letters act as digits 1 to 26 without a zero, hence n - 1 in both steps. Column 27 starts as
// n = 28: 27 % 26 gives B, then n = 1 gives A, which makes AB.
std::string ColumnLetters(std::uint32_t aColumn) {
    std::string letters;
    std::uint32_t n = aColumn + 1;
    while (n > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

namespace {

// These bits are ORed into a base code: a cell, 0x04, becomes 0x24 as a reference, 0x44 as a value
// and 0x64 as an array.
constexpr std::uint8_t ClassBits(char aClass) { return aClass == 'R' ? 0x20 : aClass == 'A' ? 0x60 : 0x40; }

class Emitter {
public:
    explicit Emitter(const std::vector<Node>& aNodes, const EncodeContext& aContext) : FNodes(aNodes), FContext(aContext) {}

    // Only references use aClass; brackets pass it on, so an area in SUM((A1:A3)) gets the same
    // class as without them.
    void Emit(std::size_t aIndex, char aClass) {
        const Node& node = FNodes[aIndex];
        switch (node.kind) {
        case NodeKind::Number: EmitNumber(node.token.number); break;
        case NodeKind::String: EmitString(node.token.text); break;
        case NodeKind::Bool: PutU8(FOut, 0x1D), PutU8(FOut, node.token.code); break;
        case NodeKind::Error: PutU8(FOut, 0x1C), PutU8(FOut, node.token.code); break;
        case NodeKind::Missing: PutU8(FOut, 0x16); break;
        case NodeKind::Ref: EmitReference(node.token.ref, aClass); break;
        case NodeKind::Unary:
            Emit(node.args[0], 'V');
            PutU8(FOut, node.token.text == "-" ? 0x13 : 0x12);
            break;
        case NodeKind::Percent:
            Emit(node.args[0], 'V');
            PutU8(FOut, 0x14);
            break;
        case NodeKind::Paren:
            Emit(node.args[0], aClass);
            PutU8(FOut, 0x15);
            break;
        case NodeKind::Binary:
            // Left must go before right, because a reader takes the last entry on its stack as the
            // right operand.
            Emit(node.args[0], 'V');
            Emit(node.args[1], 'V');
            PutU8(FOut, BinaryCode(node.token.text));
            break;
        case NodeKind::Function: EmitFunction(node); break;
        }
    }

    std::string Take() {
        // Whether a volatile function occurs is known only after the walk, so its marker is put in
        // front here. The length 4 is needed because the literal holds zero bytes, at which a
        // plain C string would end.
        if (FVolatile) return std::string("\x19\x01\x00\x00", 4) + FOut;
        return std::move(FOut);
    }

private:
    const std::vector<Node>& FNodes;
    const EncodeContext& FContext;
    std::string FOut;
    bool FVolatile = false;

    static std::uint8_t BinaryCode(const std::string& aOp) {
        static const std::pair<std::string_view, std::uint8_t> kCodes[] = {
            {"+", 0x03}, {"-", 0x04}, {"*", 0x05}, {"/", 0x06}, {"^", 0x07}, {"&", 0x08}, {"<", 0x09},
            {"<=", 0x0A}, {"=", 0x0B}, {">=", 0x0C}, {">", 0x0D}, {"<>", 0x0E},
        };
        for (const auto& [op, code] : kCodes)
            if (op == aOp) return code;
        throw FormulaError("the operator " + aOp + " is not known");
    }

    void EmitNumber(double aValue) {
        // Whole numbers up to 65535 take 3 bytes, others 9. The lexer treats a minus sign as an
        // operator, so -5 becomes the bytes 1E 05 00 followed by the sign token 13.
        if (aValue >= 0 && aValue <= 65535 && std::floor(aValue) == aValue) {
            PutU8(FOut, 0x1E);
            PutU16(FOut, static_cast<std::uint16_t>(aValue));
        } else {
            PutU8(FOut, 0x1F);
            PutF64(FOut, aValue);
        }
    }

    void EmitString(const std::string& aText) {
        const auto units = Utf8ToUtf16(aText);
        if (!units) throw FormulaError("a text in the formula is not valid UTF-8");
        // The limit counts UTF-16 units, not UTF-8 bytes, because the token keeps its length in a
        // single byte.
        if (units->size() > 255) throw FormulaError("a text in a formula may hold at most 255 characters");
        PutU8(FOut, 0x17);
        PutFileString(FOut, MakeFileString(*units), 1);
    }

    static std::uint16_t ColumnField(const CellPart& aCell) {
        // The lexer refuses columns past the sheet's last, so the column cannot run into the
        // flags. $B1 gives 0x8001 and B$1 gives 0x4001.
        return static_cast<std::uint16_t>(aCell.column | (aCell.columnRelative ? 0x4000 : 0) | (aCell.rowRelative ? 0x8000 : 0));
    }

    void EmitReference(const Reference& aRef, char aClass) {
        const std::uint8_t classBits = ClassBits(aClass);
        if (aRef.sheets) {
            if (!FContext.externSheets) throw FormulaError("references to other sheets are not possible here");
            // A reference with a sheet has its own code and puts the sheet index before the rows
            // and columns: a cell as a value is 0x5A, an area as a reference 0x3B.
            PutU8(FOut, static_cast<std::uint8_t>((aRef.isArea ? 0x1B : 0x1A) | classBits));
            PutU16(FOut, FContext.externSheets->IndexOf(aRef.sheets->first, aRef.sheets->second));
        } else {
            PutU8(FOut, static_cast<std::uint8_t>((aRef.isArea ? 0x05 : 0x04) | classBits));
        }
        // Both rows go before both columns, the order in which the decoder reads them.
        if (aRef.isArea) {
            PutU16(FOut, static_cast<std::uint16_t>(aRef.first.row));
            PutU16(FOut, static_cast<std::uint16_t>(aRef.last.row));
            PutU16(FOut, ColumnField(aRef.first));
            PutU16(FOut, ColumnField(aRef.last));
        } else {
            PutU16(FOut, static_cast<std::uint16_t>(aRef.first.row));
            PutU16(FOut, ColumnField(aRef.first));
        }
    }

    void EmitFunction(const Node& aNode) {
        const FunctionInfo* info = FindFunction(aNode.token.text);
        if (!info) return EmitAddInCall(aNode);
        const std::size_t count = aNode.args.size();
        if (count < info->minArgs || count > info->maxArgs) {
            throw FormulaError("the function " + aNode.token.text + " takes " +
                               (info->FixedArgCount() ? std::to_string(info->minArgs)
                                                      : std::to_string(info->minArgs) + " to " + std::to_string(info->maxArgs)) +
                               " arguments, not " + std::to_string(count));
        }
        for (std::size_t i = 0; i < count; ++i) Emit(aNode.args[i], info->ArgClass(i));
        // One volatile call at any depth marks the whole formula, so the flag is never cleared.
        FVolatile = FVolatile || info->isVolatile;
        // A fixed function stores no count, since a reader knows it from the function's index; the
        // others must state it.
        if (info->FixedArgCount()) {
            PutU8(FOut, 0x41);
            PutU16(FOut, info->index);
        } else {
            PutU8(FOut, 0x42);
            PutU8(FOut, static_cast<std::uint8_t>(count));
            PutU16(FOut, info->index);
        }
    }

    // A function the table does not know: its name as an add-in name, then the arguments, then
    // a call of function 255 with the name as an extra first argument.
    void EmitAddInCall(const Node& aNode) {
        if (!FContext.externSheets) throw FormulaError("the function " + aNode.token.text + " is not known");
        const std::size_t count = aNode.args.size();
        // The name counts as an argument too, so 29 make 30, the most a call may have in Excel
        // 97-2003. FOO(1,2) is written as the name, 1, 2 and a call with the count 3.
        if (count > 29) throw FormulaError("the function " + aNode.token.text + " takes more than 29 arguments");
        if (aNode.token.text.size() + kAddInPrefix.size() > 255) throw FormulaError("the function name " + aNode.token.text + " is too long");
        const auto [entry, number] = FContext.externSheets->AddInName(std::string(kAddInPrefix) + aNode.token.text);
        PutU8(FOut, 0x39); // the name, in the reference class as Excel writes it
        PutU16(FOut, entry);
        PutU16(FOut, number);
        PutU16(FOut, 0);
        for (const std::size_t arg : aNode.args) Emit(arg, 'R');
        PutU8(FOut, 0x42);
        PutU8(FOut, static_cast<std::uint8_t>(count + 1));
        PutU16(FOut, 0x00FF);
    }
};

} // namespace

std::string EncodeFormula(std::string_view aText, const EncodeContext& aContext) {
    if (aText.empty() || aText[0] != '=') throw FormulaError("a formula must begin with '='");
    const FormulaTree tree = ParseFormula(LexFormula(aText.substr(1), aContext));
    Emitter emitter(tree.nodes, aContext);
    emitter.Emit(tree.root, 'V');
    std::string tokens = emitter.Take();
    // Checked on the finished bytes, so a volatile marker counts towards the limit.
    if (tokens.size() > 1800) throw FormulaError("the formula is too long for the Excel 97-2003 format");
    return tokens;
}

} // namespace wbs::xls
