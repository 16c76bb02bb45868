// The parser is an operator-precedence parser (shunting yard): operands go to the tree builder as
// they come, operators wait on a stack until one of lower precedence, a closing parenthesis or the
// end takes them off. Function calls and parentheses are frames on the same stack; they count the
// arguments and the nesting.

#include "Server/Formula/Parser.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FunctionTable.h"
#include "Server/Formula/Lexer.h"
#include "Server/Formula/TreeBuilder.h"
#include "Server/Formula/Utf16Length.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wbs::formula {
namespace {

// A sign binds tighter than % and ^, so -2^2 reads as (-2)^2 and gives 4, while the reference
// operators bind tighter still, so -A1:B2 negates the whole range.
constexpr int kPrefixPrecedence = 60;
constexpr int kPercentPrecedence = 50;

// The larger number binds tighter. Only the order of the numbers matters, and PushBinary and the
// percent case of AfterOperand both compare them to decide what leaves the stack.
int Precedence(Operator anOperator)
{
    switch (anOperator) {
    case Operator::Range: return 90;
    case Operator::Intersect: return 80;
    case Operator::Union: return 70;
    case Operator::Plus:
    case Operator::Negate: return kPrefixPrecedence;
    case Operator::Percent: return kPercentPrecedence;
    case Operator::Power: return 40;
    case Operator::Multiply:
    case Operator::Divide: return 30;
    case Operator::Add:
    case Operator::Subtract: return 20;
    case Operator::Concatenate: return 10;
    default: return 0; // comparisons
    }
}

// ApplyOperator asks this only for the three reference operators, so the default case stands for
// the union; another reference operator would need a case of its own.
std::string_view OperatorText(Operator anOperator)
{
    switch (anOperator) {
    case Operator::Range: return "the range operator :";
    case Operator::Intersect: return "the intersection operator (a space)";
    default: return "the union operator ,";
    }
}

// Words for error messages. Names and functions are shown from the token's text, so call this
// before that text is moved into the tree or the stack.
std::string Describe(const Token& aToken)
{
    switch (aToken.kind) {
    case TokenKind::End: return "the end of the formula";
    case TokenKind::Number: return "a number";
    case TokenKind::Text: return "a text";
    case TokenKind::Boolean: return aToken.boolean ? "TRUE" : "FALSE";
    case TokenKind::Error: return "an error value";
    case TokenKind::Reference: return "a reference";
    case TokenKind::Name: return "the name " + aToken.text;
    case TokenKind::Function: return "the function " + aToken.text;
    case TokenKind::Array: return "an array constant";
    case TokenKind::Operator: return "an operator";
    case TokenKind::Percent: return "%";
    case TokenKind::Colon: return ":";
    case TokenKind::Comma: return "a comma";
    case TokenKind::Open: return "(";
    case TokenKind::Close: return ")";
    }
    return "a token";
}

// Decides whether a space before a token means intersection. Operators are left out, so "A1 -B1"
// is a subtraction, while "A1 B1" and "A1 (B1)" intersect.
bool StartsOperand(TokenKind aKind)
{
    switch (aKind) {
    case TokenKind::Number:
    case TokenKind::Text:
    case TokenKind::Boolean:
    case TokenKind::Error:
    case TokenKind::Reference:
    case TokenKind::Name:
    case TokenKind::Function:
    case TokenKind::Array:
    case TokenKind::Open: return true;
    default: return false;
    }
}

// What waits on the operator stack: an operator, or the frame of a call or of parentheses.
struct Pending {
    enum Kind { Prefix, Binary, Call, Group } kind;
    // Read only for Prefix and Binary entries; the frames carry Plus as a filler.
    Operator op = Operator::Plus;
    const FunctionInfo* function = nullptr; // a call of a known function
    std::string name;                       // a call: the name as the text shows it
    // Raised at each comma, so the last argument is not in it yet: at the closing parenthesis of
    // IF(A1,,2) it is 2, and CloseCall gets 3.
    std::size_t arguments = 0;              // a call: the arguments completed so far
};

// What a parser works in, kept from one formula to the next on a thread: reading a formula
// allocates only its tree.
struct ParserScratch {
    Token token;
    TreeBuilder builder;
    std::vector<Pending> pending;
};

// Reached through a call the compiler keeps: in a shared module every use of a thread-local
// variable costs a call of its own, so each formula reaches it once.
[[gnu::noinline]] ParserScratch& ThreadScratch()
{
    thread_local ParserScratch scratch;
    return scratch;
}

// Run alternates between two states, expecting an operand and having just read one. Operand and
// AfterOperand each handle the current token and return the next state. mToken is always the token
// not yet handled, so a path that consumes it has to call Advance and a path that leaves it for
// the other state must not.
class Parser {
public:
    Parser(std::string_view aText, const ParseContext& aContext, ParserScratch& aScratch)
        : mLexer(aText, aContext), mToken(aScratch.token), mBuilder(aScratch.builder), mPending(aScratch.pending)
    {
        mBuilder.Clear(); // a formula refused last time may have left its parts
        mPending.clear();
    }

    SyntaxTree Run()
    {
        bool operandExpected = true;
        Advance();
        for (;;) {
            if (operandExpected) {
                operandExpected = Operand();
                continue;
            }
            // The space is the operator and has no token of its own, so there is no Advance here:
            // the same token is read next as the right operand. For "1 2" this also pushes an
            // intersection, which ApplyOperator then refuses because numbers are not references.
            if (mToken.spaceBefore && StartsOperand(mToken.kind)) {
                PushBinary(Operator::Intersect);
                operandExpected = true;
                continue;
            }
            if (mToken.kind == TokenKind::End)
                break;
            operandExpected = AfterOperand();
        }
        // Only operators can be reduced at the end, so whatever is still on the stack is a call or
        // group that was never closed.
        ReduceToFrame();
        if (!mPending.empty())
            throw FormulaError("a closing parenthesis is missing");
        return mBuilder.TakeExact();
    }

private:
    Lexer mLexer;
    Token& mToken;
    TreeBuilder& mBuilder;
    std::vector<Pending>& mPending;
    // The number of Call and Group entries in mPending; OpenFrame raises it, and each place that
    // pops a frame must lower it.
    std::size_t mNesting = 0;

    void Advance() { mLexer.Next(mToken); }

    // Gives the frame only when it is on top, so callers run ReduceToFrame first; null then means
    // the stack is empty. The pointer goes into the vector and is not valid after a push.
    Pending* TopFrame()
    {
        return !mPending.empty() && (mPending.back().kind == Pending::Call || mPending.back().kind == Pending::Group)
                   ? &mPending.back()
                   : nullptr;
    }

    template <typename Payload>
    void Leaf(NodeKind aKind, Payload&& aPayload)
    {
        mBuilder.Leaf(aKind, std::forward<Payload>(aPayload));
    }

    // Reads what an operand position holds; true when an operand is still expected after it.
    bool Operand()
    {
        switch (mToken.kind) {
        case TokenKind::Number: Leaf(NodeKind::Number, mToken.number); break;
        case TokenKind::Text: Leaf(NodeKind::Text, std::move(mToken.text)); break;
        case TokenKind::Boolean: Leaf(NodeKind::Boolean, mToken.boolean); break;
        case TokenKind::Error: Leaf(NodeKind::Error, mToken.error); break;
        case TokenKind::Reference: Leaf(NodeKind::Reference, std::move(mToken.reference)); break;
        case TokenKind::Name: Leaf(NodeKind::Name, std::move(mToken.text)); break;
        case TokenKind::Array: Leaf(NodeKind::Array, std::move(mToken.array)); break;
        case TokenKind::Function:
            // Braced initialisers are evaluated left to right, so FindFunction reads the text
            // before it is moved into the entry. Reordering the fields of Pending would break
            // this.
            OpenFrame(Pending{Pending::Call, Operator::Plus, FindFunction(mToken.text), std::move(mToken.text), 0});
            Advance();
            return true;
        case TokenKind::Open:
            OpenFrame(Pending{Pending::Group, Operator::Plus, nullptr, {}, 0});
            Advance();
            return true;
        case TokenKind::Operator:
            // A sign is pushed without reducing anything, because the operators already waiting
            // still lack their right operand: in 2^-3 the ^ stays below the sign, which is reduced
            // first.
            if (mToken.op != Operator::Add && mToken.op != Operator::Subtract)
                throw FormulaError("an operator stands where a value is expected");
            mPending.push_back(Pending{
                Pending::Prefix, mToken.op == Operator::Add ? Operator::Plus : Operator::Negate, nullptr, {}, 0});
            Advance();
            return true;
        case TokenKind::Comma:
        case TokenKind::Close:
            // Only a call directly on top allows an empty place. In SUM(1+,2) the + is on top, so
            // the comma is an error, as it is in (,A1).
            if (!mPending.empty() && mPending.back().kind == Pending::Call) {
                // F() has no argument; elsewhere an empty place between F's parentheses and commas is
                // a missing argument, IF(A1,,2).
                if (mToken.kind == TokenKind::Close && mPending.back().arguments == 0) {
                    Advance();
                    CloseCall(0);
                    return false;
                }
                Leaf(NodeKind::Missing, std::monostate{});
                return false; // the comma or parenthesis is read again, after the operand
            }
            [[fallthrough]];
        default:
            if (mToken.kind == TokenKind::End)
                throw FormulaError("the formula ends where a value is expected");
            throw FormulaError(Describe(mToken) + " stands where a value is expected");
        }
        Advance();
        return false;
    }

    // Reads what follows an operand; true when an operand is expected after it.
    bool AfterOperand()
    {
        switch (mToken.kind) {
        case TokenKind::Operator:
            PushBinary(mToken.op);
            Advance();
            return true;
        case TokenKind::Colon:
            PushBinary(Operator::Range);
            Advance();
            return true;
        case TokenKind::Percent:
            // Percent comes after its operand, so it is applied at once and never waits on the
            // stack. Tighter operators are finished first: -5% becomes (-5)%, but in 2^50% the ^
            // (40 against 50) stays and the percent takes only the 50.
            while (!mPending.empty() && IsOperator(mPending.back()) &&
                   Precedence(mPending.back().op) > kPercentPrecedence)
                ReduceOne();
            ApplyOperator(Operator::Percent, 1);
            Advance();
            return false;
        case TokenKind::Comma: {
            // Finishes the expression before the comma, so that its tree is one operand of the
            // union or one argument of the call.
            ReduceToFrame();
            Pending* frame = TopFrame();
            if (!frame)
                throw FormulaError(
                    "a comma stands outside the arguments of a function; a union of references is written "
                    "in parentheses, (A1,B2)");
            Advance();
            if (frame->kind == Pending::Group) {
                // Pushed directly, since ReduceToFrame has already emptied the stack down to the
                // group. In (A1,B2,C3) the second comma therefore reduces the first union,
                // grouping from the left.
                mPending.push_back(Pending{Pending::Binary, Operator::Union, nullptr, {}, 0});
                return true;
            }
            // The count is of commas, one less than the arguments: the 254th comma begins argument
            // 255 and passes, the 255th would begin argument 256 and is refused.
            if (++frame->arguments >= kMaxArguments)
                throw FormulaError("a function may take at most 255 arguments");
            return true;
        }
        case TokenKind::Close: {
            ReduceToFrame();
            Pending* frame = TopFrame();
            if (!frame)
                throw FormulaError("a closing parenthesis has no opening one");
            Advance();
            if (frame->kind == Pending::Call) {
                CloseCall(frame->arguments + 1);
            } else {
                mPending.pop_back();
                // Parentheses stay in the tree as a node of their own around the single operand
                // they hold.
                --mNesting;
                Node node;
                node.kind = NodeKind::Parentheses;
                mBuilder.Apply(std::move(node), 1);
            }
            return false;
        }
        default: throw FormulaError(Describe(mToken) + " follows a value without an operator between them");
        }
    }

    void OpenFrame(Pending aFrame)
    {
        if (++mNesting > kMaxNesting)
            throw FormulaError("the formula nests more than 64 levels of functions and parentheses");
        mPending.push_back(std::move(aFrame));
    }

    // Expects the call's frame on top of the stack and its anArguments operands as the latest in
    // the builder. A known function has its count checked and takes the table's spelling of its
    // name; an unknown one keeps the name as written, accepts any count up to the general limit
    // and is marked kNotBuiltIn.
    void CloseCall(std::size_t anArguments)
    {
        Pending call = std::move(mPending.back());
        mPending.pop_back();
        --mNesting;
        if (const FunctionInfo* function = call.function) {
            if (anArguments < function->minArgs || anArguments > function->maxArgs) {
                std::string range = function->FixedArgCount() ? std::to_string(function->minArgs)
                                                              : std::to_string(function->minArgs) + " to " +
                                                                    std::to_string(function->maxArgs);
                throw FormulaError("the function " + std::string(function->name) + " takes " + range +
                                   (function->maxArgs == 1 ? " argument, not " : " arguments, not ") +
                                   std::to_string(anArguments));
            }
        }
        Node node;
        node.kind = NodeKind::Function;
        FunctionCall payload;
        payload.name = call.function ? std::string(call.function->name) : std::move(call.name);
        payload.builtIn = call.function ? call.function->number : FunctionCall::kNotBuiltIn;
        node.payload = std::move(payload);
        mBuilder.Apply(std::move(node), anArguments);
    }

    static bool IsOperator(const Pending& anEntry)
    {
        return anEntry.kind == Pending::Prefix || anEntry.kind == Pending::Binary;
    }

    // Reducing on equal precedence groups from the left: 2^3^2 is (2^3)^2, or 64. In 1+2*3 the +
    // (20) is below * (30) and stays, so the product is built first. A frame stops the loop, which
    // keeps operators outside a parenthesis from taking operands inside it.
    void PushBinary(Operator anOperator)
    {
        const int precedence = Precedence(anOperator);
        while (!mPending.empty() && IsOperator(mPending.back()) && Precedence(mPending.back().op) >= precedence)
            ReduceOne();
        mPending.push_back(Pending{Pending::Binary, anOperator, nullptr, {}, 0});
    }

    void ReduceToFrame()
    {
        while (!mPending.empty() && IsOperator(mPending.back()))
            ReduceOne();
    }

    void ReduceOne()
    {
        const Pending entry = mPending.back();
        mPending.pop_back();
        ApplyOperator(entry.op, entry.kind == Pending::Prefix ? 1 : 2);
    }

    void ApplyOperator(Operator anOperator, std::size_t anOperands)
    {
        // Checked before Apply, while both operands are still separate roots in the builder;
        // afterwards they would be children of the new node.
        if (anOperator == Operator::Range || anOperator == Operator::Intersect || anOperator == Operator::Union) {
            const SyntaxTree& tree = mBuilder.Tree();
            if (!IsReferenceNode(tree, mBuilder.PendingRoot(0)) || !IsReferenceNode(tree, mBuilder.PendingRoot(1)))
                throw FormulaError(std::string(OperatorText(anOperator)) + " needs references on both sides");
        }
        Node node;
        node.kind = anOperands == 1 ? NodeKind::Unary : NodeKind::Binary;
        node.op = anOperator;
        mBuilder.Apply(std::move(node), anOperands);
    }
};

} // namespace

// Judges by the form of the tree alone, without evaluating: a name counts as a reference whatever
// it stands for.
bool IsReferenceNode(const SyntaxTree& aTree, std::size_t aNode)
{
    for (;;) {
        const Node& node = aTree.nodes[aNode];
        switch (node.kind) {
        case NodeKind::Reference:
        case NodeKind::Name: return true;
        // What a reference moved off the sheet became: "=SUM(#REF! C1)" reads back as written.
        case NodeKind::Error: return std::get<CellError>(node.payload) == CellError::Ref;
        // Children are stored before their parent, so the node just before a Parentheses node is
        // the root of what it encloses; ((A1)) takes two steps back to reach the reference.
        case NodeKind::Parentheses: --aNode; continue;
        case NodeKind::Binary:
            // The result of a reference operator is itself a reference, which lets A1:B2:C3 chain;
            // a sum such as A1+B1 is not one.
            return node.op == Operator::Range || node.op == Operator::Intersect || node.op == Operator::Union;
        case NodeKind::Function: {
            // Functions that may give a reference (INDEX, OFFSET, INDIRECT, IF, CHOOSE), and those
            // not known, whose result is not known either.
            const FunctionInfo* function = FunctionOf(std::get<FunctionCall>(node.payload));
            return !function || function->returnClass == 'R';
        }
        default: return false;
        }
    }
}

SyntaxTree ParseFormula(std::string_view aText, const ParseContext& aContext)
{
    // The byte count is a quick first test that spares counting a very long text: in UTF-8 a
    // UTF-16 unit takes at most three bytes, so more than four bytes per allowed unit is surely
    // too long. The leading = counts towards the limit.
    if (aText.size() > kMaxFormulaLength * 4 || Utf16Length(aText) > kMaxFormulaLength)
        throw FormulaError("a formula may hold at most 8192 characters");
    if (aText.empty() || aText.front() != '=')
        throw FormulaError("a formula begins with =");
    // The = is cut off before the lexer sees the text, so token positions count from the character
    // after it.
    return Parser(aText.substr(1), aContext, ThreadScratch()).Run();
}

} // namespace wbs::formula
