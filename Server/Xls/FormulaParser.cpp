// Parsing formula tokens, lowest precedence first: comparison, concatenation, addition,
// multiplication, power, prefix signs, percent, then values, parentheses and function calls.

#include "Server/Xls/FormulaParser.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace wbs::xls {
namespace {

// Turns a token list into a tree of nodes by recursive descent, where each precedence level calls
// the next tighter one and parentheses and arguments start again at the loosest. One token of
// lookahead, loaded on construction, drives every choice. Nodes go into one flat vector and name
// their children by index, so growth of the vector breaks no link. Children are added before their
// parent, which leaves the root last. Errors leave as FormulaError, and the half-built tree goes
// with them.
constexpr std::size_t kMaxDepth = 200; // nesting beyond this is refused rather than overflowing the stack

class Parser {
public:
    explicit Parser(const std::vector<LexToken>& aTokens) : FTokens(aTokens) { Advance(); }

    std::size_t ParseAll(std::vector<Node>& aNodes) {
        FNodes = &aNodes;
        const std::size_t root = Comparison();
        if (FToken.kind != TokenKind::End) throw FormulaError("unexpected text after the end of the formula");
        return root;
    }

private:
    // Held by reference, so the token list must outlive the parser.
    const std::vector<LexToken>& FTokens;
    std::size_t FNext = 0;
    LexToken FToken;
    std::vector<Node>* FNodes = nullptr;
    std::size_t FDepth = 0;

    // Once the list runs out, its last token is served again and again, so that must be End. The
    // list may not be empty, as size() - 1 would wrap round.
    void Advance() { FToken = FTokens[std::min(FNext++, FTokens.size() - 1)]; }
    bool AtOperator(std::initializer_list<std::string_view> aOps) const {
        return FToken.kind == TokenKind::Operator && std::find(aOps.begin(), aOps.end(), FToken.text) != aOps.end();
    }
    std::size_t Add(Node aNode) {
        FNodes->push_back(std::move(aNode));
        return FNodes->size() - 1;
    }

    template <typename Next>
    std::size_t LeftAssociative(std::initializer_list<std::string_view> aOps, Next aNext) {
        // For 8-3-2, nodes 0 and 1 are 8 and 3, node 2 subtracts them, node 3 is 2, and node 4 has
        // children {2, 3}: (8-3)-2.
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
        // The outermost call counts too, so 199 nested parentheses pass and the 200th is refused.
        if (++FDepth > kMaxDepth) throw FormulaError("the formula is nested too deeply");
        const std::size_t node = LeftAssociative({"=", "<>", "<", ">", "<=", ">="}, &Parser::Concatenation);
        --FDepth;
        return node;
    }
    std::size_t Concatenation() { return LeftAssociative({"&"}, &Parser::Additive); }
    std::size_t Additive() { return LeftAssociative({"+", "-"}, &Parser::Multiplicative); }
    std::size_t Multiplicative() { return LeftAssociative({"*", "/"}, &Parser::Power); }
    // Powers also group from the left, so 2^3^2 is (2^3)^2. Signs bind tighter, so -2^2 is (-2)^2.
    std::size_t Power() { return LeftAssociative({"^"}, &Parser::Unary); }

    std::size_t Unary() {
        if (AtOperator({"-", "+"})) {
            // A run of signs such as --1 recurses without passing through Comparison, so it needs
            // its own count against the same limit.
            if (++FDepth > kMaxDepth) throw FormulaError("the formula is nested too deeply");
            LexToken op = FToken;
            Advance();
            const std::size_t operand = Unary();
            --FDepth;
            return Add(Node{NodeKind::Unary, op, {operand}});
        }
        std::size_t node = Primary();
        // The loop runs inside any sign, so -5% negates the percent node, and 5%% nests two of
        // them.
        while (AtOperator({"%"})) {
            Advance();
            node = Add(Node{NodeKind::Percent, {}, {node}});
        }
        return node;
    }

    std::size_t Primary() {
        // A copy, because Advance overwrites FToken while the node or FunctionCall still needs
        // this token.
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
            // An empty place still takes an argument: F(1,,2) gets 1, Missing and 2, and F(1,)
            // gets 1 and Missing. Only F() has none, and it returned above.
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

} // namespace

FormulaTree ParseFormula(const std::vector<LexToken>& aTokens) {
    FormulaTree tree;
    tree.root = Parser(aTokens).ParseAll(tree.nodes);
    return tree;
}

} // namespace wbs::xls
