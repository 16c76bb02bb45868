/*
 * Decides whether a formula can be handed to libixion and rewrites the parts that need another
 * form there. The lexer cuts the text into tokens that remember their positions. The parser walks
 * them by recursive descent and builds no tree: it only answers whether they form a formula and
 * whether its result is TRUE or FALSE. FormulaForEngine then copies the source text through, using
 * the positions to replace logical constants and numbers. A formula refused at any of these steps
 * comes back as nullopt.
 */
#include "Server/Calc/FormulaSyntax.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cctype>
#include <string>
#include <vector>

namespace wbs {
namespace {

// A Word is a reference, a name, TRUE or FALSE; directly followed by "(" it is a Function, and the
// bracket is still a token of its own. ":" is an Operator, though Postfix handles it and not the
// binary levels.
enum class TokenKind { Number, Text, Error, Word, Function, Operator, Open, Close, Comma, Percent };

struct Token {
    TokenKind kind;
    // Filled for numbers, words, functions and operators, and empty for the other kinds; a quoted
    // sheet name is left out of it.
    std::string text;
    bool spaceBefore = false;
    std::size_t start = 0; // where the token is in the formula
    std::size_t end = 0;
    bool quoteInside = false; // a text with a doubled quote
};

bool IsWordStart(char aCharacter)
{
    // The cast is needed because isalpha is undefined for a negative char, which is what a byte
    // above 127 is where char is signed.
    return std::isalpha(static_cast<unsigned char>(aCharacter)) || aCharacter == '_' || aCharacter == '$' ||
           aCharacter == '\\';
}

bool IsWordPart(char aCharacter)
{
    return std::isalnum(static_cast<unsigned char>(aCharacter)) || aCharacter == '_' || aCharacter == '$' ||
           aCharacter == '.';
}

bool IsDigit(char aCharacter)
{
    return std::isdigit(static_cast<unsigned char>(aCharacter)) != 0;
}

class Lexer {
public:
    explicit Lexer(std::string_view aText) : mText(aText) {}

    // False when a character fits no token.
    bool Run(std::vector<Token>& aTokens)
    {
        bool space = false;
        while (mAt < mText.size()) {
            const char character = mText[mAt];
            if (character == ' ' || character == '\n' || character == '\r' || character == '\t') {
                ++mAt;
                space = true;
                continue;
            }
            Token token{TokenKind::Operator, {}, space, mAt, mAt, false};
            space = false;
            if (!Next(character, token) || mAt == token.start) // every token takes a character at least
                return false;
            token.end = mAt;
            aTokens.push_back(std::move(token));
        }
        return true;
    }

private:
    bool Next(char aCharacter, Token& aToken)
    {
        // A point starts a number only with a digit behind it, so .5 is a number while a lone
        // point falls through to Punctuation and is refused.
        if (IsDigit(aCharacter) || (aCharacter == '.' && mAt + 1 < mText.size() && IsDigit(mText[mAt + 1])))
            return Number(aToken);
        if (aCharacter == '"')
            return Quoted('"', TokenKind::Text, aToken);
        if (aCharacter == '\'')
            return QuotedSheet(aToken);
        if (aCharacter == '#')
            return ErrorLiteral(aToken);
        if (IsWordStart(aCharacter))
            return Word(aToken);
        return Punctuation(aToken);
    }

    bool Number(Token& aToken)
    {
        const std::size_t start = mAt;
        while (mAt < mText.size() && IsDigit(mText[mAt]))
            ++mAt;
        if (mAt < mText.size() && mText[mAt] == '.') {
            ++mAt;
            while (mAt < mText.size() && IsDigit(mText[mAt]))
                ++mAt;
        }
        // An E must lead to digits: 1.5E-3 is taken whole, while 1E and 1E+ refuse the formula.
        if (mAt < mText.size() && (mText[mAt] == 'E' || mText[mAt] == 'e')) {
            std::size_t exponent = mAt + 1;
            if (exponent < mText.size() && (mText[exponent] == '+' || mText[exponent] == '-'))
                ++exponent;
            if (exponent >= mText.size() || !IsDigit(mText[exponent]))
                return false;
            mAt = exponent;
            while (mAt < mText.size() && IsDigit(mText[mAt]))
                ++mAt;
        }
        // "1A" and the like are neither a number nor a reference.
        if (mAt < mText.size() && (IsWordStart(mText[mAt]) || mText[mAt] == '.'))
            return false;
        aToken.kind = TokenKind::Number;
        aToken.text = mText.substr(start, mAt - start);
        return true;
    }

    // A quoted run with its quote doubled inside; false when it does not end.
    bool Quoted(char aQuote, TokenKind aKind, Token& aToken)
    {
        ++mAt;
        while (mAt < mText.size()) {
            if (mText[mAt] == aQuote) {
                // In "a""b" the loop runs over a, skips the pair in one step, runs over b and ends
                // at the last quote. Taken one at a time, the pair would end the text after a.
                if (mAt + 1 < mText.size() && mText[mAt + 1] == aQuote) {
                    mAt += 2;
                    aToken.quoteInside = true;
                    continue;
                }
                ++mAt;
                aToken.kind = aKind;
                return true;
            }
            ++mAt;
        }
        return false;
    }

    // 'My Sheet'!A1: the sheet name must be followed by "!" and a reference.
    bool QuotedSheet(Token& aToken)
    {
        // Word() then sets the text from after the "!", so 'My Sheet'!A1 has the text A1 while
        // start still points at the opening quote.
        if (!Quoted('\'', TokenKind::Word, aToken) || mAt >= mText.size() || mText[mAt] != '!')
            return false;
        ++mAt;
        return mAt < mText.size() && IsWordStart(mText[mAt]) && Word(aToken);
    }

    bool ErrorLiteral(Token& aToken)
    {
        static constexpr std::array<std::string_view, 7> errors{"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                                "#NAME?", "#NUM!",   "#N/A"};
        // The table is in upper case and only the formula's side is raised, so #n/a matches as
        // well. No entry is the beginning of another, so their order does not matter.
        for (std::string_view error : errors) {
            if (mText.size() - mAt < error.size())
                continue;
            bool same = true;
            for (std::size_t index = 0; index < error.size() && same; ++index)
                same = std::toupper(static_cast<unsigned char>(mText[mAt + index])) == error[index];
            if (same) {
                mAt += error.size();
                aToken.kind = TokenKind::Error;
                return true;
            }
        }
        return false;
    }

    // Called on a word's first character, which is consumed whatever it is.
    bool Word(Token& aToken)
    {
        const std::size_t start = mAt++;
        while (mAt < mText.size() && IsWordPart(mText[mAt]))
            ++mAt;
        if (mAt < mText.size() && mText[mAt] == '!') { // Sheet1!A1
            ++mAt;
            if (mAt >= mText.size() || !IsWordStart(mText[mAt]))
                return false;
            ++mAt;
            while (mAt < mText.size() && IsWordPart(mText[mAt]))
                ++mAt;
        }
        aToken.text = mText.substr(start, mAt - start);
        // Only looks at the "(" and leaves it for the next token. With a space between, as in SUM
        // (A1), the word stays a Word and the parser refuses the bracket after it.
        aToken.kind = mAt < mText.size() && mText[mAt] == '(' ? TokenKind::Function : TokenKind::Word;
        return true;
    }

    bool Punctuation(Token& aToken)
    {
        const char character = mText[mAt++];
        switch (character) {
        case '(': aToken.kind = TokenKind::Open; return true;
        case ')': aToken.kind = TokenKind::Close; return true;
        case ',': aToken.kind = TokenKind::Comma; return true;
        case '%': aToken.kind = TokenKind::Percent; return true;
        case '+': case '-': case '*': case '/': case '^': case '&': case '=': case ':':
            aToken.text = std::string(1, character);
            return true;
        case '<':
        case '>':
            aToken.text = std::string(1, character);
            // Joins <=, >= and <> into one operator; >< stays two, which the parser then refuses.
            if (mAt < mText.size() && (mText[mAt] == '=' || (character == '<' && mText[mAt] == '>')))
                aToken.text.push_back(mText[mAt++]);
            return true;
        default: return false;
        }
    }

    std::string_view mText;
    std::size_t mAt = 0;
};

// Operators by precedence, loosest first; each level is left-associative.
constexpr std::array<std::array<std::string_view, 6>, 5> kBinaryLevels{{
    {"=", "<>", "<", ">", "<=", ">="},
    {"&", "", "", "", "", ""},
    {"+", "-", "", "", "", ""},
    {"*", "/", "", "", "", ""},
    {"^", "", "", "", "", ""},
}};

enum class ResultKind { Other, Logical };

bool EqualsIgnoringCase(std::string_view aText, std::string_view anUpper)
{
    if (aText.size() != anUpper.size())
        return false;
    for (std::size_t index = 0; index < aText.size(); ++index)
        if (std::toupper(static_cast<unsigned char>(aText[index])) != anUpper[index])
            return false;
    return true;
}

bool IsLogicalWord(std::string_view aWord)
{
    return EqualsIgnoringCase(aWord, "TRUE") || EqualsIgnoringCase(aWord, "FALSE");
}

// Functions whose result is TRUE or FALSE; libixion gives them as 1 and 0.
bool IsLogicalFunction(std::string_view aName)
{
    static constexpr std::array<std::string_view, 15> names{
        "AND",   "OR",     "NOT",     "XOR",   "TRUE",       "FALSE",  "ISBLANK", "ISERROR",
        "ISERR", "ISNA",   "ISTEXT",  "ISNUMBER", "ISLOGICAL", "ISFORMULA", "EXACT"};
    for (std::string_view name : names)
        if (EqualsIgnoringCase(aName, name))
            return true;
    return false;
}

class Parser {
public:
    explicit Parser(const std::vector<Token>& aTokens) : mTokens(aTokens) {}

    // Expression can succeed and stop early: "1 2" reads 1 and leaves 2, which the second test
    // refuses.
    bool Run(ResultKind& aKind) { return Expression(0, aKind) && mAt == mTokens.size(); }

private:
    const Token* Peek() const { return mAt < mTokens.size() ? &mTokens[mAt] : nullptr; }

    bool IsBinaryAt(std::size_t aLevel) const
    {
        const Token* token = Peek();
        if (token == nullptr || token->kind != TokenKind::Operator)
            return false;
        for (std::string_view op : kBinaryLevels[aLevel])
            if (!op.empty() && token->text == op)
                return true;
        return false;
    }

    // Level 0 holds the comparisons, whose result is logical.
    bool Expression(std::size_t aLevel, ResultKind& aKind)
    {
        if (aLevel == 0 && ++mDepth > kMaxNesting)
            return false;
        if (aLevel == kBinaryLevels.size())
            return Unary(aKind);
        // Each operand is parsed one level tighter, so in 1+2*3 the right side of + takes in 2*3.
        // With no operator at this level the operand's kind passes through, and (A1>1) stays
        // logical; in (A1>1)+1 the + makes the result a number again.
        if (!Expression(aLevel + 1, aKind))
            return false;
        while (IsBinaryAt(aLevel)) {
            ++mAt;
            ResultKind right = ResultKind::Other;
            if (!Expression(aLevel + 1, right))
                return false;
            aKind = aLevel == 0 ? ResultKind::Logical : ResultKind::Other;
        }
        return true;
    }

    bool Unary(ResultKind& aKind)
    {
        bool hasSign = false;
        // Signs may be repeated, as in --A1. A signed TRUE is a number, so the kind falls back to
        // Other.
        while (Peek() != nullptr && Peek()->kind == TokenKind::Operator && (Peek()->text == "+" || Peek()->text == "-")) {
            ++mAt;
            hasSign = true;
        }
        if (!Postfix(aKind))
            return false;
        if (hasSign)
            aKind = ResultKind::Other;
        return true;
    }

    bool Postfix(ResultKind& aKind)
    {
        // For A1:B2, A1 sets the flag, the ":" is taken, B2 sets it again, and the loop ends when
        // neither a ":" nor a spaced word follows. After an operand that is no reference a ":" is
        // left unread, and the formula is refused.
        bool reference = false;
        if (!Primary(reference, aKind))
            return false;
        // References combine into ranges (A1:B2) and, side by side, into intersections.
        while (reference && Peek() != nullptr) {
            ResultKind ignored = ResultKind::Other;
            if (Peek()->kind == TokenKind::Operator && Peek()->text == ":") {
                ++mAt;
                if (!Primary(reference, ignored) || !reference)
                    return false;
            } else if (Peek()->kind == TokenKind::Word && Peek()->spaceBefore) {
                if (!Primary(reference, ignored))
                    return false;
            } else {
                break;
            }
            aKind = ResultKind::Other;
        }
        while (Peek() != nullptr && Peek()->kind == TokenKind::Percent) {
            ++mAt;
            aKind = ResultKind::Other;
        }
        return true;
    }

    bool Primary(bool& aReference, ResultKind& aKind)
    {
        const Token* token = Peek();
        // Reset on each call because Postfix tests the flag after each operand and would otherwise
        // act on the previous one's.
        aReference = false;
        aKind = ResultKind::Other;
        if (token == nullptr)
            return false;
        ++mAt;
        switch (token->kind) {
        case TokenKind::Number:
            // Whole rows are written 1:3.
            aReference = Peek() != nullptr && Peek()->kind == TokenKind::Operator && Peek()->text == ":";
            return true;
        case TokenKind::Text:
        case TokenKind::Error: return true;
        case TokenKind::Word:
            // TRUE and FALSE look like names but refer to no cell, so TRUE:A1 is refused.
            aReference = !IsLogicalWord(token->text);
            aKind = aReference ? ResultKind::Other : ResultKind::Logical;
            return true;
        case TokenKind::Function:
            aKind = IsLogicalFunction(token->text) ? ResultKind::Logical : ResultKind::Other;
            return Arguments();
        case TokenKind::Open:
            // Brackets pass on the inner kind, so (A1>1) is logical, but aReference stays false
            // for what they enclose.
            if (!Expression(0, aKind) || Peek() == nullptr || Peek()->kind != TokenKind::Close)
                return false;
            ++mAt;
            return true;
        default: return false;
        }
    }

    // After a function's name: "(" then arguments, any of which may be left empty, then ")".
    bool Arguments()
    {
        ++mAt; // the "(" the lexer saw after the name
        if (Peek() != nullptr && Peek()->kind == TokenKind::Close) {
            ++mAt;
            return true;
        }
        // IF(A1,,2) reads A1, takes the comma, finds the next comma where an argument could start
        // and takes it as well, then reads 2 and closes. SUM(1,) closes after an empty last
        // argument, and running out of tokens fails.
        while (true) {
            if (Peek() == nullptr)
                return false;
            // An argument's kind is dropped, as the function's name alone decides: IF(A1>1,2,3) is
            // not logical.
            ResultKind ignored = ResultKind::Other;
            if (Peek()->kind != TokenKind::Comma && Peek()->kind != TokenKind::Close && !Expression(0, ignored))
                return false;
            if (Peek() == nullptr)
                return false;
            if (Peek()->kind == TokenKind::Close) {
                ++mAt;
                return true;
            }
            if (Peek()->kind != TokenKind::Comma)
                return false;
            ++mAt;
        }
    }

    // Far more than the application's 64 levels of nesting, and a bound on the recursion.
    static constexpr std::size_t kMaxNesting = 256;

    const std::vector<Token>& mTokens;
    std::size_t mAt = 0;
    std::size_t mDepth = 0;
};

} // namespace

std::optional<PreparedFormula> FormulaForEngine(std::string_view aFormula)
{
    constexpr std::size_t kMaxFormulaLength = 8192; // the application's own limit
    if (aFormula.size() > kMaxFormulaLength)
        return std::nullopt;
    std::vector<Token> tokens;
    ResultKind kind = ResultKind::Other;
    if (!Lexer(aFormula).Run(tokens) || tokens.empty() || !Parser(tokens).Run(kind))
        return std::nullopt;
    // A1 alone qualifies; +A1, with its two tokens, does not. FormulaEngine lets such a formula be
    // TRUE or FALSE when its target is.
    const bool reference = tokens.size() == 1 && tokens.front().kind == TokenKind::Word && kind == ResultKind::Other;
    PreparedFormula prepared{{}, kind == ResultKind::Logical, reference};
    std::size_t copied = 0;
    // Appends the untouched text since the last replacement, then the new text, so tokens must be
    // passed in source order. For A1*1E3 it adds "A1*" and "1000" and sets copied to 6.
    const auto replace = [&](const Token& aToken, std::string_view aText) {
        prepared.text.append(aFormula.substr(copied, aToken.start - copied));
        prepared.text.append(aText);
        copied = aToken.end;
    };
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Text && token.quoteInside)
            return std::nullopt;
        // The brackets hold the constant together: TRUE+1 becomes (1=1)+1, whereas 1=1+1 would
        // compare 1 with 2.
        if (token.kind == TokenKind::Word && IsLogicalWord(token.text)) {
            // libixion has no logical constants; a comparison gives the same 1 or 0.
            replace(token, EqualsIgnoringCase(token.text, "TRUE") ? "(1=1)" : "(1=0)");
            continue;
        }
        if (token.kind != TokenKind::Number)
            continue;
        // Numbers are written out without an exponent: 1E3 becomes 1000 and .5 becomes 0.5. One
        // beyond a double's range, such as 1E400, refuses the formula.
        double number = 0;
        const auto parsed = std::from_chars(aFormula.data() + token.start, aFormula.data() + token.end, number);
        if (parsed.ec != std::errc{} || !std::isfinite(number))
            return std::nullopt;
        // Room for any finite double in fixed notation: the largest has 309 digits, and the
        // smallest takes 326 characters, "0." and 324 decimals.
        char digits[400];
        const auto written = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed);
        if (written.ec != std::errc{})
            return std::nullopt;
        replace(token, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    }
    // With nothing replaced, copied is still 0 and this is the whole formula.
    prepared.text.append(aFormula.substr(copied));
    return prepared;
}

} // namespace wbs
