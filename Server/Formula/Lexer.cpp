// The formula lexer. References are read as a whole where the text makes one ("Sheet2!A1:B2",
// "$A:$C", "3:5"); a word that looks like a cell outside the grid ("IW1", "A65537") or like the
// other notation ("R1C1") is a name, as the application reads it with 256 columns and 65536 rows.

#include "Server/Formula/Lexer.h"

#include "Server/Formula/AsciiCharacters.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Workbook/CellErrors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace wbs::formula {
namespace {

bool IsSpace(char aCharacter) { return aCharacter == ' ' || aCharacter == '\n' || aCharacter == '\r'; }

// Characters of a name beyond those of a sheet name: a name may also hold '\' and '?'.
bool IsWordCharacter(char aCharacter) { return IsNameCharacter(aCharacter) || aCharacter == '\\' || aCharacter == '?'; }

// Folds ASCII letters only; other bytes must match exactly. What follows the prefix is not looked
// at, so a caller that needs a whole word has to test the next character itself.
bool StartsWithIgnoringCase(std::string_view aText, std::string_view aPrefix)
{
    return aText.size() >= aPrefix.size() && std::equal(aPrefix.begin(), aPrefix.end(), aText.begin(),
                                                        [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

bool EqualsIgnoringCase(std::string_view aText, std::string_view anOther)
{
    return aText.size() == anOther.size() && StartsWithIgnoringCase(aText, anOther);
}

// One side of a reference: a cell ("$B$3"), a column ("$B") or a row ("$3").
struct Part {
    enum Kind { Cell, Column, Row } kind = Cell;
    CellCorner corner;
    std::size_t end = 0;
};

// Takes an optional $, up to three letters, an optional second $ and digits, and decides by what
// it found: letters and digits make a cell, letters alone a column, digits alone a row. "$B$3"
// gives row 2, column 1, both absolute. It does not judge what follows; callers do that with
// EndsReference from the returned end.
std::optional<Part> ReadPart(std::string_view aText, std::size_t anAt)
{
    Part part;
    std::size_t at = anAt;
    const bool firstDollar = at < aText.size() && aText[at] == '$';
    if (firstDollar)
        ++at;
    const std::size_t lettersStart = at;
    while (at < aText.size() && IsAsciiLetter(aText[at]))
        ++at;
    const std::size_t letters = at - lettersStart;
    std::uint32_t column = 0;
    if (letters > 3)
        return std::nullopt;
    // Letters count as digits 1 to 26 in base 26: "IV" is 9 * 26 + 22 = 256, the last column, and
    // "IW" is 257 and refused below. The three-letter limit above keeps the sum small.
    for (std::size_t i = lettersStart; i < at; ++i)
        column = column * 26 + static_cast<std::uint32_t>(UpperAscii(aText[i]) - 'A' + 1);
    bool rowDollar = false;
    // A second $ counts only after letters. In "$3" the one $ was already taken as firstDollar and
    // marks the row.
    if (letters > 0 && at < aText.size() && aText[at] == '$') {
        rowDollar = true;
        ++at;
    }
    const std::size_t digitsStart = at;
    // Stopping after eight digits keeps the row within 32 bits; a ninth digit refuses the whole
    // part.
    while (at < aText.size() && IsDigit(aText[at]) && at - digitsStart < 8)
        ++at;
    const std::size_t digits = at - digitsStart;
    if (at < aText.size() && IsDigit(aText[at]))
        return std::nullopt; // more digits than any row has
    std::uint32_t row = 0;
    for (std::size_t i = digitsStart; i < at; ++i)
        row = row * 10 + static_cast<std::uint32_t>(aText[i] - '0');
    if (letters > 0 && (column == 0 || column > kMaxColumns))
        return std::nullopt;
    if (digits > 0 && (row == 0 || row > kMaxRows))
        return std::nullopt;
    if (letters > 0 && digits > 0) {
        part.kind = Part::Cell;
        // Corners count from 0 while the text counts from 1. The $ before the letters belongs to
        // the column and the one before the digits to the row.
        part.corner = {row - 1, column - 1, rowDollar, firstDollar};
    } else if (letters > 0) {
        // In "B$" the second $ has no row to mark, so this is no column either.
        if (rowDollar)
            return std::nullopt;
        part.kind = Part::Column;
        part.corner = {0, column - 1, false, firstDollar};
    } else if (digits > 0) {
        part.kind = Part::Row;
        part.corner = {row - 1, 0, firstDollar, false};
    } else {
        return std::nullopt;
    }
    part.end = at;
    return part;
}

// A reference ends where no name, call or sheet prefix could go on.
bool EndsReference(std::string_view aText, std::size_t anAt)
{
    if (anAt >= aText.size())
        return true;
    const char next = aText[anAt];
    // Without this test "F1(" would be read as the cell F1 and a parenthesis instead of a function
    // call.
    return !IsWordCharacter(next) && next != '(' && next != '!' && next != '$';
}

// Finds the end of the number first and converts afterwards. anAt moves only on success. No sign
// is read: in a formula it is an operator of its own, and ArrayToken handles it for array
// elements.
std::optional<double> ReadNumber(std::string_view aText, std::size_t& anAt)
{
    std::size_t end = anAt;
    while (end < aText.size() && IsDigit(aText[end]))
        ++end;
    if (end < aText.size() && aText[end] == '.') {
        ++end;
        while (end < aText.size() && IsDigit(aText[end]))
            ++end;
    }
    if (end < aText.size() && (aText[end] == 'E' || aText[end] == 'e')) {
        std::size_t exponent = end + 1;
        if (exponent < aText.size() && (aText[exponent] == '+' || aText[exponent] == '-'))
            ++exponent;
        // The exponent belongs to the number only when a digit follows: "2E+" is read as 2, with
        // "E+" left for the next token.
        if (exponent < aText.size() && IsDigit(aText[exponent])) {
            end = exponent;
            while (end < aText.size() && IsDigit(aText[end]))
                ++end;
        }
    }
    if (end == anAt || (end == anAt + 1 && aText[anAt] == '.'))
        return std::nullopt;
    // Whole numbers of up to 15 digits are exact as doubles: the common case needs no conversion.
    if (end - anAt <= 15 && std::all_of(aText.begin() + anAt, aText.begin() + end, IsDigit)) {
        std::uint64_t whole = 0;
        for (std::size_t i = anAt; i < end; ++i)
            whole = whole * 10 + static_cast<std::uint64_t>(aText[i] - '0');
        anAt = end;
        return static_cast<double>(whole);
    }
    double value = 0;
    const auto [last, status] = std::from_chars(aText.data() + anAt, aText.data() + end, value);
    // A number too large for a double, such as 1E400, is refused here rather than turned into
    // infinity.
    if (status != std::errc() || last != aText.data() + end || !std::isfinite(value))
        throw FormulaError("the number " + std::string(aText.substr(anAt, end - anAt)) +
                           " is outside the range of numbers");
    anAt = end;
    return value;
}

// Expects anAt on the opening quote and leaves it behind the closing one. A doubled quote stands
// for one: "a""b" yields the three characters a"b.
std::string ReadQuotedText(std::string_view aText, std::size_t& anAt)
{
    std::string content;
    ++anAt; // the opening quote
    for (;;) {
        if (anAt >= aText.size())
            throw FormulaError("a text in quotes is not closed");
        const char character = aText[anAt++];
        if (character == '"') {
            if (anAt < aText.size() && aText[anAt] == '"') {
                ++anAt;
                content += '"';
                continue;
            }
            break;
        }
        content += character;
    }
    // Counted after doubled quotes have become one, and in UTF-16 units rather than bytes.
    if (Utf16Length(content) > kMaxTextLength)
        throw FormulaError("a text in a formula may hold at most 255 characters");
    return content;
}

// The caller's token is reused, so what an earlier reference left must go; SheetPrefix appends to
// sheets and relies on finding it empty. The corners are not cleared, as ReferenceBody sets both
// when it succeeds.
void ResetReference(Reference& aReference)
{
    aReference.shape = ReferenceShape::Cell;
    aReference.sheets.clear();
    aReference.deleted = false;
    aReference.sheetDeleted = false;
}

// Matches in any case and moves anAt just past the literal. What follows is not checked, which
// lets ErrorToken go on with the "A1" of "#REF!A1".
std::optional<CellError> ReadErrorLiteral(std::string_view aText, std::size_t& anAt)
{
    for (const CellErrorLiteral& literal : kCellErrorLiterals) {
        if (StartsWithIgnoringCase(aText.substr(anAt), literal.text)) {
            anAt += literal.text.size();
            return literal.error;
        }
    }
    return std::nullopt;
}

} // namespace

// Fills the caller's token with the next one and moves mAt behind it. Only the fields that belong
// to the kind are set; the others may still hold values of an earlier token. At the end of the
// text each further call gives End again. A skipped space is reported in spaceBefore, because a
// space can also be the intersection operator and the lexer does not decide that.
void Lexer::Next(Token& aToken)
{
    Token& token = aToken;
    token.kind = TokenKind::End;
    token.spaceBefore = false;
    while (mAt < mText.size() && IsSpace(mText[mAt])) {
        ++mAt;
        token.spaceBefore = true;
    }
    token.position = mAt;
    if (mAt >= mText.size())
        return;
    const char character = mText[mAt];
    const auto single = [&](TokenKind aKind, std::size_t aLength = 1) {
        token.kind = aKind;
        mAt += aLength;
    };
    // The lexer knows no context: + and - come out as Add and Subtract even where they are signs.
    const auto binary = [&](Operator anOperator, std::size_t aLength = 1) {
        token.op = anOperator;
        return single(TokenKind::Operator, aLength);
    };
    switch (character) {
    case '"': return TextToken(token);
    case '#': return ErrorToken(token);
    case '{': return ArrayToken(token);
    case '(': return single(TokenKind::Open);
    case ')': return single(TokenKind::Close);
    case ',': return single(TokenKind::Comma);
    case ':': return single(TokenKind::Colon);
    case '%': return single(TokenKind::Percent);
    case '+': return binary(Operator::Add);
    case '-': return binary(Operator::Subtract);
    case '*': return binary(Operator::Multiply);
    case '/': return binary(Operator::Divide);
    case '^': return binary(Operator::Power);
    case '&': return binary(Operator::Concatenate);
    case '=': return binary(Operator::Equal);
    // The two-character operators are tested first, otherwise "<=" would come out as "<" and "=".
    case '<':
        if (At(1) == '=')
            return binary(Operator::LessEqual, 2);
        if (At(1) == '>')
            return binary(Operator::NotEqual, 2);
        return binary(Operator::Less);
    case '>':
        if (At(1) == '=')
            return binary(Operator::GreaterEqual, 2);
        return binary(Operator::Greater);
    default: break;
    }
    if (IsDigit(character) || character == '.') {
        // "3:5" is a reference to rows; anything else starting with a digit is a number.
        ResetReference(token.reference);
        // A lone "3" is only a row part, which ReferenceBody refuses without moving mAt, so
        // NumberToken starts again at the same digit.
        if (IsDigit(character) && ReferenceBody(token.reference)) {
            token.kind = TokenKind::Reference;
            return;
        }
        return NumberToken(token);
    }
    if (IsWordCharacter(character) || character == '\'' || character == '$')
        return WordToken(token);
    throw FormulaError(std::string("the character ") + character + " is not understood here");
}

void Lexer::NumberToken(Token& aToken)
{
    const std::optional<double> value = ReadNumber(mText, mAt);
    if (!value)
        throw FormulaError("a full stop stands where a number or a reference is expected");
    aToken.kind = TokenKind::Number;
    aToken.number = *value;
}

void Lexer::TextToken(Token& aToken)
{
    aToken.kind = TokenKind::Text;
    aToken.text.clear();
    aToken.text = ReadQuotedText(mText, mAt);
}

void Lexer::ErrorToken(Token& aToken)
{
    const std::optional<CellError> error = ReadErrorLiteral(mText, mAt);
    if (!error)
        throw FormulaError(
            "the text after # is not an error value (#NULL!, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A)");
    aToken.kind = TokenKind::Error;
    aToken.error = *error;
    // "#REF!A1": cells of a sheet that was deleted, as the application writes them.
    if (*error == CellError::Ref) {
        ResetReference(aToken.reference);
        // The reference must follow directly and may be an area, as in "#REF!A1:B2". When none
        // follows, the token stays the plain #REF! error.
        if (ReferenceBody(aToken.reference)) {
            aToken.kind = TokenKind::Reference;
            aToken.reference.sheetDeleted = true;
        }
    }
}

// Elements are stored in one list, row after row: {1,2;3,4} gives 1, 2, 3, 4 with 2 columns and 2
// rows. Each turn of the loop reads one element and the separator behind it, so an empty {} is
// refused for lack of an element.
void Lexer::ArrayToken(Token& aToken)
{
    ArrayConstant& array = aToken.array;
    array = ArrayConstant{};
    std::uint32_t columnsInRow = 0;
    ++mAt; // {
    for (;;) {
        while (mAt < mText.size() && IsSpace(mText[mAt]))
            ++mAt;
        const char character = At(0);
        if (character == '"') {
            array.elements.emplace_back(ReadQuotedText(mText, mAt));
        } else if (character == '#') {
            const std::optional<CellError> error = ReadErrorLiteral(mText, mAt);
            if (!error)
                throw FormulaError("an array constant holds an unknown error value");
            array.elements.emplace_back(*error);
        } else if (StartsWithIgnoringCase(mText.substr(mAt), "TRUE") && !IsWordCharacter(At(4))) {
            // The word must end here: "TRUEX" falls through to the number branch and is refused
            // there.
            array.elements.emplace_back(true);
            mAt += 4;
        } else if (StartsWithIgnoringCase(mText.substr(mAt), "FALSE") && !IsWordCharacter(At(5))) {
            array.elements.emplace_back(false);
            mAt += 5;
        } else {
            const bool negative = character == '-';
            if (character == '-' || character == '+')
                ++mAt;
            // ReadNumber takes no sign, so it is consumed above and applied below. A digit or a
            // full stop must follow it at once: "- 1" and "--1" are refused.
            const std::optional<double> number = IsDigit(At(0)) || At(0) == '.' ? ReadNumber(mText, mAt) : std::nullopt;
            if (!number)
                throw FormulaError("an array constant may hold only numbers, texts, TRUE, FALSE and error values");
            array.elements.emplace_back(negative ? -*number : *number);
        }
        ++columnsInRow;
        while (mAt < mText.size() && IsSpace(mText[mAt]))
            ++mAt;
        const char separator = At(0);
        if (separator == ',') {
            ++mAt;
            continue;
        }
        if (separator != ';' && separator != '}')
            throw FormulaError(mAt >= mText.size()
                                   ? "an array constant is not closed with }"
                                   : "the elements of an array constant are separated by , and its rows by ;");
        // The first finished row fixes the width and later rows are held to it, so {1,2;3} is
        // refused. The closing } ends a row just as ; does, which brings the last row under the
        // same check.
        if (array.rows == 0)
            array.columns = columnsInRow;
        else if (columnsInRow != array.columns)
            throw FormulaError("the rows of an array constant must have the same number of elements");
        ++array.rows;
        columnsInRow = 0;
        ++mAt;
        if (separator == '}')
            break;
    }
    aToken.kind = TokenKind::Array;
}

// Expects mAt on the opening apostrophe and leaves it behind the closing one; a doubled apostrophe
// stands for one, so 'It''s' gives It's. The callers check for the ! themselves.
std::string Lexer::QuotedName()
{
    std::string name;
    ++mAt; // the opening quote
    for (;;) {
        if (mAt >= mText.size())
            throw FormulaError("a sheet name in quotes is not closed");
        const char character = mText[mAt++];
        if (character == '\'') {
            if (At(0) != '\'')
                break;
            ++mAt;
        }
        name += character;
    }
    return name;
}

// Returns the workbook's own spelling of the sheet rather than the typed one; SheetPrefix relies
// on this when it looks up positions. Without a list of sheets any name that is not empty passes
// as written, which lets WouldJoin in the text writer try out a text without a workbook.
std::string Lexer::SheetOf(std::string aWritten) const
{
    if (aWritten.empty())
        throw FormulaError("a sheet name in a reference is empty");
    if (!mContext.sheetNames)
        return aWritten;
    for (const std::string& sheet : *mContext.sheetNames)
        if (SameSheetName(sheet, aWritten))
            return sheet;
    throw FormulaError("the sheet " + aWritten + " does not exist");
}

// "Sheet2!", "'My Sheet'!", "Sheet1:Sheet3!", "'First:Last'!" or "Sheet1:'My Sheet'!": consumed,
// with the sheets set in aReference. False (nothing consumed) when no sheet prefix starts here.
bool Lexer::SheetPrefix(Reference& aReference)
{
    std::string first;
    std::string last;
    bool range = false;
    const auto plainWord = [&](std::size_t anAt) {
        std::size_t end = anAt;
        while (end < mText.size() && IsNameCharacter(mText[end]))
            ++end;
        return end;
    };
    if (At(0) == '\'') {
        first = QuotedName();
        // One pair of quotes may hold both ends of a 3-D range: 'First:Last'! is split at the
        // colon.
        const std::size_t colon = first.find(':');
        range = colon != std::string::npos;
        if (range) {
            last = first.substr(colon + 1);
            first.resize(colon);
        }
        // An opening apostrophe can only start a sheet name, so this is an error and not a case
        // for returning false.
        if (At(0) != '!')
            throw FormulaError("a sheet name in quotes must be followed by !");
    } else {
        // Most words are no sheet name: only a word followed by ! or : may be one.
        const std::size_t firstEnd = plainWord(mAt);
        const char after = firstEnd < mText.size() ? mText[firstEnd] : '\0';
        if (firstEnd == mAt || (after != '!' && after != ':') ||
            SheetNameNeedsQuotes(mText.substr(mAt, firstEnd - mAt)))
            return false;
        range = after == ':';
        std::size_t lastEnd = firstEnd;
        if (range && firstEnd + 1 < mText.size() && mText[firstEnd + 1] != '\'') {
            lastEnd = plainWord(firstEnd + 1);
            const std::string_view lastWord = mText.substr(firstEnd + 1, lastEnd - firstEnd - 1);
            // "A1:B2" also has a colon after its first word, but no ! after the second. It leaves
            // here with mAt untouched, and ReferenceBody can read it as an area.
            if (lastWord.empty() || lastEnd >= mText.size() || mText[lastEnd] != '!' || SheetNameNeedsQuotes(lastWord))
                return false;
            last.assign(lastWord);
        } else if (range && firstEnd + 1 >= mText.size()) {
            return false;
        }
        first.assign(mText.substr(mAt, firstEnd - mAt));
        mAt = lastEnd;
        // After a colon, last is still empty only when the second name is in quotes, as in
        // Sheet1:'My Sheet'!. It is read here, and from then on a mistake raises an error, since
        // mAt has already moved.
        if (range && last.empty()) {
            mAt = firstEnd + 1;
            last = QuotedName();
            if (At(0) != '!')
                throw FormulaError("a sheet name in quotes must be followed by !");
        }
    }
    // Every way to this point has left mAt on the !.
    ++mAt; // !
    aReference.sheets.push_back(SheetOf(std::move(first)));
    if (!range)
        return true;
    aReference.sheets.push_back(SheetOf(std::move(last)));
    // "Sheet1:Sheet1!A1" is kept as a reference to one sheet, so two names in sheets mean two
    // different sheets.
    if (SameSheetName(aReference.sheets[0], aReference.sheets[1])) {
        aReference.sheets.pop_back();
        return true;
    }
    if (mContext.sheetNames) {
        // A 3-D range runs from the sheet that comes first in the workbook.
        const auto position = [&](const std::string& aName) {
            // An exact comparison is enough, because SheetOf has already replaced both names by
            // entries of this list.
            return std::find(mContext.sheetNames->begin(), mContext.sheetNames->end(), aName) -
                   mContext.sheetNames->begin();
        };
        if (position(aReference.sheets[0]) > position(aReference.sheets[1]))
            std::swap(aReference.sheets[0], aReference.sheets[1]);
    }
    return true;
}

// A cell, an area, whole columns or whole rows at the current position: consumed and set in
// aReference; false (nothing consumed) when none is written here.
bool Lexer::ReferenceBody(Reference& aReference)
{
    // Reads one part and, directly behind a colon, a second. If the two do not make a pair, a
    // first part that is a cell stands alone: "A1:B" gives the cell A1 and leaves the colon and B
    // for later tokens. Spaces around the colon also keep the parts separate.
    const std::optional<Part> first = ReadPart(mText, mAt);
    if (!first)
        return false;
    std::optional<Part> last;
    if (first->end < mText.size() && mText[first->end] == ':')
        last = ReadPart(mText, first->end + 1);
    if (last && last->kind == first->kind && EndsReference(mText, last->end)) {
        aReference.first = first->corner;
        aReference.last = last->corner;
        switch (first->kind) {
        case Part::Cell: aReference.shape = ReferenceShape::Area; break;
        case Part::Column:
            aReference.shape = ReferenceShape::Columns;
            // ReadPart leaves the row of a column part at 0. With the last corner set to the last
            // row, "B:D" has corners that span the full height of the sheet; whole rows get the
            // full width in the same way.
            aReference.last.row = kMaxRows - 1;
            break;
        case Part::Row:
            aReference.shape = ReferenceShape::Rows;
            aReference.last.column = kMaxColumns - 1;
            break;
        }
        // The corners may be typed in either order, as in B2:A1.
        NormaliseReference(aReference);
        mAt = last->end;
        return true;
    }
    // A column or a row alone is no reference: "A" goes on to be a name and "3" a number.
    if (first->kind != Part::Cell || !EndsReference(mText, first->end))
        return false;
    aReference.shape = ReferenceShape::Cell;
    aReference.first = aReference.last = first->corner;
    mAt = first->end;
    return true;
}

// Tries the readings from the most specific to the least: sheet prefix, reference, function call,
// TRUE or FALSE, name. The order matters, as "B3" would also pass as a word. SheetPrefix and
// ReferenceBody leave mAt alone when they return false, so the next attempt starts at the same
// character.
void Lexer::WordToken(Token& aToken)
{
    const std::size_t start = mAt;
    ResetReference(aToken.reference);
    if (SheetPrefix(aToken.reference)) {
        aToken.kind = TokenKind::Reference;
        // MoveFormula makes such references when a corner leaves another sheet. They keep their
        // sheet names, and their written text, "Sheet2!#REF!", is read back here.
        if (StartsWithIgnoringCase(mText.substr(mAt), "#REF!")) {
            aToken.reference.deleted = true;
            mAt += 5;
            return;
        }
        // The prefix is already consumed, so there is no other reading to fall back on.
        if (!ReferenceBody(aToken.reference))
            throw FormulaError("a sheet name must be followed by a cell reference, not " +
                               std::string(mText.substr(mAt, std::min<std::size_t>(16, mText.size() - mAt))));
        return;
    }
    if (ReferenceBody(aToken.reference)) {
        aToken.kind = TokenKind::Reference;
        return;
    }
    if (At(0) == '$')
        throw FormulaError(
            "$ stands where no cell reference follows it; it marks an absolute row or column, as in $A$1");
    while (mAt < mText.size() && IsWordCharacter(mText[mAt]))
        ++mAt;
    const std::string_view word = mText.substr(start, mAt - start);
    if (Utf16Length(word) > kMaxNameLength)
        throw FormulaError("a name may hold at most 255 characters");
    // Tested before TRUE and FALSE, so that "TRUE(" is a call. The parenthesis must follow
    // directly and is consumed with the name: no Open token comes after a Function token. Whether
    // such a function exists is not checked here.
    if (At(0) == '(') {
        ++mAt;
        aToken.kind = TokenKind::Function;
        aToken.text.assign(word);
        return;
    }
    if (EqualsIgnoringCase(word, "TRUE") || EqualsIgnoringCase(word, "FALSE")) {
        aToken.kind = TokenKind::Boolean;
        aToken.boolean = EqualsIgnoringCase(word, "TRUE");
        return;
    }
    // R and C alone stand for a row and a column in the R1C1 notation and cannot be names.
    if (IsDigit(word.front()) || word.front() == '.' || EqualsIgnoringCase(word, "R") || EqualsIgnoringCase(word, "C"))
        throw FormulaError(std::string(word) + " is not a valid name");
    aToken.kind = TokenKind::Name;
    aToken.text.assign(word);
}

} // namespace wbs::formula
