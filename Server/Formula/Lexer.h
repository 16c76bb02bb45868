#pragma once
// The tokens of a formula's text: literals, references (with their sheets), names, function names
// with their opening parenthesis, array constants, operators and punctuation. Each token records
// whether spaces came before it, since a space between two references is the intersection
// operator.

#include "Server/Formula/ParseContext.h"
#include "Server/Formula/SyntaxTree.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wbs::formula {

enum class TokenKind : std::uint8_t {
    End,
    Number,    // number
    Text,      // text (quotes removed, "" made ")
    Boolean,   // boolean
    Error,     // error
    Reference, // reference
    Name,      // text: the name as written
    Function,  // text: the name as written; the "(" after it is part of the token
    Array,     // array
    Operator,  // op: a binary operator; + and - also stand for the signs
    Percent,   // %
    Colon,     // : between operands that are not one reference (A1:B2:C3, A1:name)
    Comma,     // , between arguments, or the union operator inside parentheses
    Open,      // (
    Close,     // )
};

struct Token {
    TokenKind kind = TokenKind::End;
    Operator op = Operator::Add;
    bool spaceBefore = false;
    std::size_t position = 0; // of its first character in the text
    double number = 0;
    bool boolean = false;
    CellError error = CellError::Null;
    std::string text;
    Reference reference;
    ArrayConstant array;
};

// Reads the tokens of a formula's text (without its "="), one at a time. Raises FormulaError for a
// character or a word that makes no token.
class Lexer {
public:
    Lexer(std::string_view aText, const ParseContext& aContext) : mText(aText), mContext(aContext) {}

    // Reads the next token into aToken (reusing its storage); one of kind End at the end, and at
    // every call after it.
    void Next(Token& aToken);

private:
    std::string_view mText;
    const ParseContext& mContext;
    std::size_t mAt = 0;

    char At(std::size_t anOffset) const { return mAt + anOffset < mText.size() ? mText[mAt + anOffset] : '\0'; }
    void NumberToken(Token& aToken);
    void TextToken(Token& aToken);
    void ErrorToken(Token& aToken);
    void ArrayToken(Token& aToken);
    void WordToken(Token& aToken);
    bool SheetPrefix(Reference& aReference);
    bool ReferenceBody(Reference& aReference);
    std::string SheetOf(std::string aWritten) const;
    std::string QuotedName();
};

} // namespace wbs::formula
