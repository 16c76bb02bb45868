// Formula text to tokens: a lexer, a recursive-descent parser with Excel's operator precedence
// building a small tree, and an emitter choosing each operand's token class from its context.

#include "Server/Xls/FormulaTokens.h"

#include "Server/Model/WorkbookData.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FunctionTable.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace wbs::xls {

std::uint16_t ExternSheets::IndexOf(std::uint16_t aFirst, std::uint16_t aLast) {
    const auto entry = std::make_pair(aFirst, aLast);
    const auto found = std::find(FEntries.begin(), FEntries.end(), entry);
    if (found != FEntries.end()) return static_cast<std::uint16_t>(found - FEntries.begin());
    FEntries.push_back(entry);
    return static_cast<std::uint16_t>(FEntries.size() - 1);
}

std::pair<std::uint16_t, std::uint16_t> ExternSheets::AddInName(const std::string& aName) {
    const std::uint16_t entry = IndexOf(kAddInSheets, kAddInSheets);
    const auto found = std::find(FAddInNames.begin(), FAddInNames.end(), aName);
    if (found != FAddInNames.end()) return {entry, static_cast<std::uint16_t>(found - FAddInNames.begin() + 1)};
    FAddInNames.push_back(aName);
    return {entry, static_cast<std::uint16_t>(FAddInNames.size())};
}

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

// ---- lexing ----------------------------------------------------------------------------------

struct CellPart {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool rowRelative = true;
    bool columnRelative = true;
};

struct Reference {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> sheets; // first and last sheet of a 3-D reference
    CellPart first;
    CellPart last;
    bool isArea = false;
};

enum class TokenKind { Number, String, Bool, Error, Ref, Function, Operator, Open, Close, Comma, End };

struct LexToken {
    TokenKind kind = TokenKind::End;
    std::string text;   // operator, function name (upper case) or string content
    double number = 0;
    std::uint8_t code = 0; // Boolean or error code
    Reference ref;
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

std::string Upper(std::string_view aText) {
    std::string out(aText);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool SameSheetName(std::string_view a, std::string_view b) {
    const auto ua = Utf8ToUtf16(a);
    const auto ub = Utf8ToUtf16(b);
    if (!ua || !ub || ua->size() != ub->size()) return false;
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return std::equal(ua->begin(), ua->end(), ub->begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

class Lexer {
public:
    Lexer(std::string_view aText, const EncodeContext& aContext) : FText(aText), FContext(aContext) {}

    LexToken Next() {
        SkipSpaces();
        LexToken token;
        if (FPos >= FText.size()) return token;
        const char c = FText[FPos];
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
            if (auto rows = TryRowRange()) return RefToken(*rows);
            return NumberToken();
        }
        if (c == '"') return StringToken();
        if (c == '#') return ErrorToken();
        if (c == '(') return Simple(TokenKind::Open, 1);
        if (c == ')') return Simple(TokenKind::Close, 1);
        if (c == ',') return Simple(TokenKind::Comma, 1);
        if (c == '<' || c == '>') {
            const std::string_view two = FText.substr(FPos, 2);
            if (two == "<=" || two == ">=" || two == "<>") return Simple(TokenKind::Operator, 2);
            return Simple(TokenKind::Operator, 1);
        }
        if (std::string_view("+-*/^&=%").find(c) != std::string_view::npos) return Simple(TokenKind::Operator, 1);
        if (c == '\'' || IsNameChar(c) || c == '$') return WordToken();
        throw FormulaError("the character '" + std::string(1, c) + "' is not understood");
    }

private:
    std::string_view FText;
    const EncodeContext& FContext;
    std::size_t FPos = 0;

    void SkipSpaces() {
        while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t')) ++FPos;
    }

    LexToken Simple(TokenKind aKind, std::size_t aLength) {
        LexToken token;
        token.kind = aKind;
        token.text = std::string(FText.substr(FPos, aLength));
        FPos += aLength;
        return token;
    }

    LexToken NumberToken() {
        std::size_t end = FPos;
        while (end < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[end])) || FText[end] == '.')) ++end;
        if (end < FText.size() && (FText[end] == 'E' || FText[end] == 'e')) {
            std::size_t exp = end + 1;
            if (exp < FText.size() && (FText[exp] == '+' || FText[exp] == '-')) ++exp;
            if (exp < FText.size() && std::isdigit(static_cast<unsigned char>(FText[exp]))) {
                end = exp;
                while (end < FText.size() && std::isdigit(static_cast<unsigned char>(FText[end]))) ++end;
            }
        }
        LexToken token;
        token.kind = TokenKind::Number;
        const char* first = FText.data() + FPos;
        const char* last = FText.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, token.number);
        if (ec != std::errc() || ptr != last || !std::isfinite(token.number))
            throw FormulaError("the number " + std::string(first, last) + " is not valid");
        FPos = end;
        return token;
    }

    LexToken StringToken() {
        LexToken token;
        token.kind = TokenKind::String;
        ++FPos;
        for (;;) {
            if (FPos >= FText.size()) throw FormulaError("a text in quotes is not closed");
            if (FText[FPos] == '"') {
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
                    token.text.push_back('"');
                    FPos += 2;
                    continue;
                }
                ++FPos;
                return token;
            }
            token.text.push_back(FText[FPos++]);
        }
    }

    LexToken ErrorToken() {
        static const std::pair<std::string_view, CellError> kErrors[] = {
            {"#NULL!", CellError::Null}, {"#DIV/0!", CellError::Div0}, {"#VALUE!", CellError::Value},
            {"#REF!", CellError::Ref},   {"#NAME?", CellError::Name},  {"#NUM!", CellError::Num},
            {"#N/A", CellError::NA},
        };
        for (const auto& [text, code] : kErrors) {
            if (Upper(FText.substr(FPos, text.size())) == text) {
                FPos += text.size();
                LexToken token;
                token.kind = TokenKind::Error;
                token.code = static_cast<std::uint8_t>(code);
                return token;
            }
        }
        throw FormulaError("the error value at \"" + std::string(FText.substr(FPos, 8)) + "\" is not known");
    }

    static std::optional<CellPart> ParseCell(std::string_view aText) {
        CellPart cell;
        std::size_t i = 0;
        if (i < aText.size() && aText[i] == '$') cell.columnRelative = false, ++i;
        std::uint32_t column = 0;
        std::size_t letters = 0;
        while (i < aText.size() && std::isalpha(static_cast<unsigned char>(aText[i]))) {
            column = column * 26 + static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(aText[i])) - 'A' + 1);
            ++i, ++letters;
        }
        if (letters == 0 || letters > 3) return std::nullopt;
        if (i < aText.size() && aText[i] == '$') cell.rowRelative = false, ++i;
        std::uint64_t row = 0;
        std::size_t digits = 0;
        while (i < aText.size() && std::isdigit(static_cast<unsigned char>(aText[i]))) {
            row = row * 10 + static_cast<std::uint64_t>(aText[i] - '0');
            ++i, ++digits;
            if (row > kMaxRows) return std::nullopt;
        }
        if (digits == 0 || i != aText.size() || row == 0 || column > kMaxColumns) return std::nullopt;
        cell.row = static_cast<std::uint32_t>(row - 1);
        cell.column = column - 1;
        return cell;
    }

    // "$A" or "B": a whole column, for A:B.
    static std::optional<CellPart> ParseColumn(std::string_view aText) {
        const auto cell = ParseCell(std::string(aText) + "1");
        if (!cell || (!aText.empty() && aText.back() == '$')) return std::nullopt;
        return cell;
    }

    // "$3" or "7": a whole row, for 3:7.
    static std::optional<CellPart> ParseRow(std::string_view aText) {
        const bool absolute = !aText.empty() && aText[0] == '$';
        auto cell = ParseCell((absolute ? "$A$" : "A") + std::string(aText.substr(absolute ? 1 : 0)));
        if (!cell) return std::nullopt;
        cell->columnRelative = true;
        return cell;
    }

    // The extent of a reference-like word at aFrom: letters, digits and '$'.
    std::size_t RefWordEnd(std::size_t aFrom) const {
        std::size_t end = aFrom;
        while (end < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[end])) || FText[end] == '$')) ++end;
        return end;
    }

    std::optional<Reference> TryRowRange() {
        const std::size_t colon = RefWordEnd(FPos);
        if (colon >= FText.size() || FText[colon] != ':') return std::nullopt;
        const std::size_t end = RefWordEnd(colon + 1);
        const auto first = ParseRow(FText.substr(FPos, colon - FPos));
        const auto last = ParseRow(FText.substr(colon + 1, end - colon - 1));
        if (!first || !last) return std::nullopt;
        FPos = end;
        return WholeRows(*first, *last);
    }

    static Reference WholeRows(CellPart aFirst, CellPart aLast) {
        Reference ref;
        ref.isArea = true;
        ref.first = aFirst, ref.last = aLast;
        ref.first.column = 0, ref.last.column = kMaxColumns - 1;
        ref.first.columnRelative = ref.last.columnRelative = false;
        return ref;
    }

    static Reference WholeColumns(CellPart aFirst, CellPart aLast) {
        Reference ref;
        ref.isArea = true;
        ref.first = aFirst, ref.last = aLast;
        ref.first.row = 0, ref.last.row = kMaxRows - 1;
        ref.first.rowRelative = ref.last.rowRelative = false;
        return ref;
    }

    // A reference at the current position (after any sheet prefix), or nothing.
    std::optional<Reference> TryReference() {
        const std::size_t save = FPos;
        const std::size_t end = RefWordEnd(FPos);
        const std::string_view word = FText.substr(FPos, end - FPos);
        const bool colonFollows = end < FText.size() && FText[end] == ':';
        const std::size_t secondEnd = colonFollows ? RefWordEnd(end + 1) : end;
        const std::string_view second = colonFollows ? FText.substr(end + 1, secondEnd - end - 1) : std::string_view();
        if (end < FText.size() && (FText[end] == '(' || FText[end] == '!')) return std::nullopt;
        if (const auto cell = ParseCell(word)) {
            Reference ref;
            ref.first = ref.last = *cell;
            if (colonFollows) {
                if (const auto other = ParseCell(second)) {
                    ref.last = *other;
                    ref.isArea = true;
                    FPos = secondEnd;
                    return ref;
                }
            }
            FPos = end;
            return ref;
        }
        if (colonFollows) {
            const auto a = ParseColumn(word), b = ParseColumn(second);
            if (a && b) {
                FPos = secondEnd;
                return WholeColumns(*a, *b);
            }
            const auto r1 = ParseRow(word), r2 = ParseRow(second);
            if (r1 && r2) {
                FPos = secondEnd;
                return WholeRows(*r1, *r2);
            }
        }
        FPos = save;
        return std::nullopt;
    }

    std::uint16_t SheetIndex(std::string_view aName) const {
        if (FContext.sheetNames) {
            for (std::size_t i = 0; i < FContext.sheetNames->size(); ++i)
                if (SameSheetName((*FContext.sheetNames)[i], aName)) return static_cast<std::uint16_t>(i);
        }
        throw FormulaError("the sheet '" + std::string(aName) + "' does not exist");
    }

    // "Sheet2!", "'My sheet'!" or "Sheet1:Sheet3!" at the current position, consumed; or nothing.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> TrySheetPrefix() {
        std::string names;
        std::size_t end = FPos;
        if (FText[FPos] == '\'') {
            for (end = FPos + 1;; ++end) {
                if (end >= FText.size()) throw FormulaError("a sheet name in quotes is not closed");
                if (FText[end] == '\'') {
                    if (end + 1 < FText.size() && FText[end + 1] == '\'') {
                        names.push_back('\'');
                        ++end;
                        continue;
                    }
                    break;
                }
                names.push_back(FText[end]);
            }
            ++end;
            if (end >= FText.size() || FText[end] != '!') throw FormulaError("a sheet name in quotes must be followed by '!'");
        } else {
            while (end < FText.size() && (IsNameChar(FText[end]) || FText[end] == ':')) ++end;
            if (end >= FText.size() || FText[end] != '!') return std::nullopt;
            names = std::string(FText.substr(FPos, end - FPos));
        }
        FPos = end + 1;
        const std::size_t colon = names.find(':');
        const std::uint16_t first = SheetIndex(names.substr(0, colon));
        const std::uint16_t last = colon == std::string::npos ? first : SheetIndex(names.substr(colon + 1));
        return std::make_pair(std::min(first, last), std::max(first, last));
    }

    LexToken RefToken(Reference aRef) {
        LexToken token;
        token.kind = TokenKind::Ref;
        token.ref = aRef;
        return token;
    }

    LexToken WordToken() {
        if (const auto sheets = TrySheetPrefix()) {
            auto ref = TryReference();
            if (!ref) throw FormulaError("a sheet name must be followed by a cell reference");
            ref->sheets = sheets;
            return RefToken(*ref);
        }
        if (auto ref = TryReference()) return RefToken(*ref);
        std::size_t end = FPos;
        while (end < FText.size() && IsNameChar(FText[end])) ++end;
        const std::string word = Upper(FText.substr(FPos, end - FPos));
        if (word.empty()) throw FormulaError("the character '" + std::string(1, FText[FPos]) + "' is not understood");
        std::size_t after = end;
        while (after < FText.size() && FText[after] == ' ') ++after;
        LexToken token;
        if (after < FText.size() && FText[after] == '(') {
            token.kind = TokenKind::Function;
            token.text = word;
            FPos = end;
            return token;
        }
        if (word == "TRUE" || word == "FALSE") {
            token.kind = TokenKind::Bool;
            token.code = word == "TRUE" ? 1 : 0;
            FPos = end;
            return token;
        }
        throw FormulaError("the name " + std::string(FText.substr(FPos, end - FPos)) + " is not known");
    }
};

// ---- parsing ---------------------------------------------------------------------------------

enum class NodeKind { Number, String, Bool, Error, Ref, Missing, Unary, Percent, Binary, Paren, Function };

struct Node {
    NodeKind kind;
    LexToken token;                 // the literal, operator or function name
    std::vector<std::size_t> args;  // child nodes
};

constexpr std::size_t kMaxDepth = 200; // nesting beyond this is refused rather than overflowing the stack

class Parser {
public:
    Parser(std::string_view aBody, const EncodeContext& aContext) : FLexer(aBody, aContext) { Advance(); }

    std::size_t ParseAll(std::vector<Node>& aNodes) {
        FNodes = &aNodes;
        const std::size_t root = Comparison();
        if (FToken.kind != TokenKind::End) throw FormulaError("unexpected text after the end of the formula");
        return root;
    }

private:
    Lexer FLexer;
    LexToken FToken;
    std::vector<Node>* FNodes = nullptr;
    std::size_t FDepth = 0;

    void Advance() { FToken = FLexer.Next(); }
    bool AtOperator(std::initializer_list<std::string_view> aOps) const {
        return FToken.kind == TokenKind::Operator && std::find(aOps.begin(), aOps.end(), FToken.text) != aOps.end();
    }
    std::size_t Add(Node aNode) {
        FNodes->push_back(std::move(aNode));
        return FNodes->size() - 1;
    }

    template <typename Next>
    std::size_t LeftAssociative(std::initializer_list<std::string_view> aOps, Next aNext) {
        std::size_t left = (this->*aNext)();
        while (AtOperator(aOps)) {
            LexToken op = FToken;
            Advance();
            const std::size_t right = (this->*aNext)();
            left = Add(Node{NodeKind::Binary, op, {left, right}});
        }
        return left;
    }

    std::size_t Comparison() {
        if (++FDepth > kMaxDepth) throw FormulaError("the formula is nested too deeply");
        const std::size_t node = LeftAssociative({"=", "<>", "<", ">", "<=", ">="}, &Parser::Concatenation);
        --FDepth;
        return node;
    }
    std::size_t Concatenation() { return LeftAssociative({"&"}, &Parser::Additive); }
    std::size_t Additive() { return LeftAssociative({"+", "-"}, &Parser::Multiplicative); }
    std::size_t Multiplicative() { return LeftAssociative({"*", "/"}, &Parser::Power); }
    std::size_t Power() { return LeftAssociative({"^"}, &Parser::Unary); }

    std::size_t Unary() {
        if (AtOperator({"-", "+"})) {
            if (++FDepth > kMaxDepth) throw FormulaError("the formula is nested too deeply");
            LexToken op = FToken;
            Advance();
            const std::size_t operand = Unary();
            --FDepth;
            return Add(Node{NodeKind::Unary, op, {operand}});
        }
        std::size_t node = Primary();
        while (AtOperator({"%"})) {
            Advance();
            node = Add(Node{NodeKind::Percent, {}, {node}});
        }
        return node;
    }

    std::size_t Primary() {
        LexToken token = FToken;
        switch (token.kind) {
        case TokenKind::Number: Advance(); return Add(Node{NodeKind::Number, token, {}});
        case TokenKind::String: Advance(); return Add(Node{NodeKind::String, token, {}});
        case TokenKind::Bool: Advance(); return Add(Node{NodeKind::Bool, token, {}});
        case TokenKind::Error: Advance(); return Add(Node{NodeKind::Error, token, {}});
        case TokenKind::Ref: Advance(); return Add(Node{NodeKind::Ref, token, {}});
        case TokenKind::Open: {
            Advance();
            const std::size_t inner = Comparison();
            Expect(TokenKind::Close, "a closing parenthesis is missing");
            return Add(Node{NodeKind::Paren, {}, {inner}});
        }
        case TokenKind::Function: return FunctionCall(token);
        case TokenKind::End: throw FormulaError("the formula ends where a value is expected");
        default: throw FormulaError("\"" + token.text + "\" appears where a value is expected");
        }
    }

    void Expect(TokenKind aKind, const char* aMessage) {
        if (FToken.kind != aKind) throw FormulaError(aMessage);
        Advance();
    }

    std::size_t FunctionCall(const LexToken& aName) {
        Advance(); // the name
        Expect(TokenKind::Open, "a function name must be followed by '('");
        Node call{NodeKind::Function, aName, {}};
        if (FToken.kind == TokenKind::Close) {
            Advance();
            return Add(std::move(call));
        }
        for (;;) {
            if (FToken.kind == TokenKind::Comma || FToken.kind == TokenKind::Close) call.args.push_back(Add(Node{NodeKind::Missing, {}, {}}));
            else call.args.push_back(Comparison());
            if (FToken.kind == TokenKind::Comma) {
                Advance();
                continue;
            }
            Expect(TokenKind::Close, "a closing parenthesis is missing after the arguments");
            return Add(std::move(call));
        }
    }
};

// ---- emitting --------------------------------------------------------------------------------

constexpr std::uint8_t ClassBits(char aClass) { return aClass == 'R' ? 0x20 : aClass == 'A' ? 0x60 : 0x40; }

class Emitter {
public:
    explicit Emitter(const std::vector<Node>& aNodes, const EncodeContext& aContext) : FNodes(aNodes), FContext(aContext) {}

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
            Emit(node.args[0], 'V');
            Emit(node.args[1], 'V');
            PutU8(FOut, BinaryCode(node.token.text));
            break;
        case NodeKind::Function: EmitFunction(node); break;
        }
    }

    std::string Take() {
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
        if (units->size() > 255) throw FormulaError("a text in a formula may hold at most 255 characters");
        PutU8(FOut, 0x17);
        PutFileString(FOut, MakeFileString(*units), 1);
    }

    static std::uint16_t ColumnField(const CellPart& aCell) {
        return static_cast<std::uint16_t>(aCell.column | (aCell.columnRelative ? 0x4000 : 0) | (aCell.rowRelative ? 0x8000 : 0));
    }

    void EmitReference(const Reference& aRef, char aClass) {
        const std::uint8_t classBits = ClassBits(aClass);
        if (aRef.sheets) {
            if (!FContext.externSheets) throw FormulaError("references to other sheets are not possible here");
            PutU8(FOut, static_cast<std::uint8_t>((aRef.isArea ? 0x1B : 0x1A) | classBits));
            PutU16(FOut, FContext.externSheets->IndexOf(aRef.sheets->first, aRef.sheets->second));
        } else {
            PutU8(FOut, static_cast<std::uint8_t>((aRef.isArea ? 0x05 : 0x04) | classBits));
        }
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
        FVolatile = FVolatile || info->isVolatile;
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
    std::vector<Node> nodes;
    Parser parser(aText.substr(1), aContext);
    const std::size_t root = parser.ParseAll(nodes);
    Emitter emitter(nodes, aContext);
    emitter.Emit(root, 'V');
    std::string tokens = emitter.Take();
    if (tokens.size() > 1800) throw FormulaError("the formula is too long for the Excel 97-2003 format");
    return tokens;
}

} // namespace wbs::xls
