// Lexing formula text: references in A1 style (cells, areas, whole rows and columns, with or
// without a sheet), and Excel's literals and operators.

#include "Server/Xls/FormulaLexer.h"

#include "Server/Workbook/CellErrors.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace wbs::xls {
namespace {

// Splits formula text, without its leading '=', into tokens for the parser. LexFormula calls Next
// until it returns the End token; Next chooses a method by the first character, and that method
// moves FPos past what it took. Words are the hard case: WordToken tries a sheet prefix, then a
// reference, then a function name, and last TRUE or FALSE. The Try methods return nothing and
// leave FPos alone when their form is absent, so the next one can start at the same place. Text
// that fits no form throws a FormulaError.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

std::string Upper(std::string_view aText) {
    std::string out(aText);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares UTF-16 units and folds only a to z, so "sheet1" finds "SHEET1" while accented letters
// must match exactly. A name that is not valid UTF-8 matches nothing.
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
        // The untouched token stands for the end of the text; LexFormula's loop stops on it.
        if (FPos >= FText.size()) return token;
        const char c = FText[FPos];
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
            // Whole rows such as 3:7 begin like a number, so they are tried first; otherwise 3
            // would become a number and the colon an error.
            if (auto rows = TryRowRange()) return RefToken(*rows);
            return NumberToken();
        }
        if (c == '"') return StringToken();
        if (c == '#') return ErrorToken();
        if (c == '(') return Simple(TokenKind::Open, 1);
        if (c == ')') return Simple(TokenKind::Close, 1);
        if (c == ',') return Simple(TokenKind::Comma, 1);
        if (c == '<' || c == '>') {
            // Two-character operators are tested first, or "<=" would fall apart into "<" and "=".
            // At the end of the text substr just returns a single character.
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

    // Takes the longest run of digits and dots, then an exponent, and leaves the check to
    // from_chars, which does not depend on the locale.
    LexToken NumberToken() {
        std::size_t end = FPos;
        while (end < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[end])) || FText[end] == '.')) ++end;
        if (end < FText.size() && (FText[end] == 'E' || FText[end] == 'e')) {
            std::size_t exp = end + 1;
            if (exp < FText.size() && (FText[exp] == '+' || FText[exp] == '-')) ++exp;
            // The E belongs to the number only if a digit follows, with or without a sign: 2E+3 is
            // taken whole, but from "2E" only the 2 is.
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
        // All scanned characters must be used up: 1.2.3 is refused because from_chars stops at the
        // second dot. 1E999 is refused as out of range.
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
                // A doubled quote stands for one quote and does not close the text: "a""b" yields
                // a"b. The decoder's StringConstant does the reverse.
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
        for (const auto& [code, text] : kCellErrorLiterals) {
            // Case is ignored. Near the end of the text substr returns fewer characters, which
            // then match no longer literal.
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

    // Succeeds only if the whole word is a cell, with "$" allowed before either part. The row and
    // column returned count from 0, so "$B3" gives column 1 and row 2, with only the row relative.
    static std::optional<CellPart> ParseCell(std::string_view aText) {
        CellPart cell;
        std::size_t i = 0;
        if (i < aText.size() && aText[i] == '$') cell.columnRelative = false, ++i;
        std::uint32_t column = 0;
        std::size_t letters = 0;
        while (i < aText.size() && std::isalpha(static_cast<unsigned char>(aText[i]))) {
            // Letters are digits 1 to 26: IV gives 9 * 26 + 22 = 256, the last column of an Excel
            // 97-2003 sheet, and IW is refused below.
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
            // Leaving as soon as the row is too large keeps a long run of digits from overflowing
            // the sum.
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
        // With the added "1" a word like "A$" would read as the cell A$1, so a trailing "$" is
        // refused here.
        if (!cell || (!aText.empty() && aText.back() == '$')) return std::nullopt;
        return cell;
    }

    // "$3" or "7": a whole row, for 3:7.
    static std::optional<CellPart> ParseRow(std::string_view aText) {
        const bool absolute = !aText.empty() && aText[0] == '$';
        // A column is put in front so that ParseCell applies its own row limits: "7" is read as A7
        // and "$3" as $A$3.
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
        // FPos moves only once both ends are rows; until then the caller can still read the digits
        // as a number.
        FPos = end;
        return WholeRows(*first, *last);
    }

    static Reference WholeRows(CellPart aFirst, CellPart aLast) {
        Reference ref;
        ref.isArea = true;
        ref.first = aFirst, ref.last = aLast;
        // The columns span the whole sheet and are absolute, the form that the decoder's AreaText
        // writes back as rows only: 3:7 is stored as rows 2 to 6 over every column.
        ref.first.column = 0, ref.last.column = kMaxColumns - 1;
        ref.first.columnRelative = ref.last.columnRelative = false;
        return ref;
    }

    static Reference WholeColumns(CellPart aFirst, CellPart aLast) {
        Reference ref;
        ref.isArea = true;
        ref.first = aFirst, ref.last = aLast;
        // The counterpart for columns: A:C runs from row 0 to the last row, with both rows
        // absolute, and so reads back as A:C.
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
        // A word directly before "(" is a function name even if it looks like a cell, as in AB1(,
        // and one before "!" is a sheet name.
        if (end < FText.size() && (FText[end] == '(' || FText[end] == '!')) return std::nullopt;
        if (const auto cell = ParseCell(word)) {
            Reference ref;
            ref.first = ref.last = *cell;
            // If no cell follows the colon, only the first cell is taken and the colon stays; Next
            // then refuses it as a character it does not understand.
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
            // Unprefixed rows that start with a digit are caught in Next; $3:$7 and the rows in
            // Sheet2!3:7 arrive here.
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
        // Without a list of sheets every name fails, with the same message as an unknown one. The
        // index is the sheet's place in the list, from 0.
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
            // Inside quotes a doubled apostrophe stands for one: 'Bob''s'! names the sheet Bob's.
            // An opening apostrophe can only begin a sheet name, so a missing end or "!" is an
            // error here rather than a reason to try another form.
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
            // The scan also runs over plain words and areas such as A1:B2. Without a "!" behind
            // them they are no prefix, and FPos has not moved yet.
            if (end >= FText.size() || FText[end] != '!') return std::nullopt;
            names = std::string(FText.substr(FPos, end - FPos));
        }
        FPos = end + 1;
        const std::size_t colon = names.find(':');
        // Excel allows no colon in a sheet name, so the first one parts a range of sheets. Without
        // one, substr takes the whole text and both ends are the same sheet.
        const std::uint16_t first = SheetIndex(names.substr(0, colon));
        const std::uint16_t last = colon == std::string::npos ? first : SheetIndex(names.substr(colon + 1));
        // Sorted, so that Sheet3:Sheet1 and Sheet1:Sheet3 give the same pair and share one entry
        // in ExternSheets.
        return std::make_pair(std::min(first, last), std::max(first, last));
    }

    LexToken RefToken(Reference aRef) {
        LexToken token;
        token.kind = TokenKind::Ref;
        token.ref = aRef;
        return token;
    }

    LexToken WordToken() {
        // The prefix must be tried before a reference: in a text like A1!B2 the first word is a
        // sheet name, not a cell.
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
        // Happens when a "$" begins no valid reference, since "$" is not a name character.
        if (word.empty()) throw FormulaError("the character '" + std::string(1, FText[FPos]) + "' is not understood");
        std::size_t after = end;
        while (after < FText.size() && FText[after] == ' ') ++after;
        LexToken token;
        // Spaces may stand between a name and its bracket, but FPos stops after the name and Next
        // skips them. This test comes before the one for TRUE and FALSE, so TRUE() becomes a
        // function call and plain TRUE a constant.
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

} // namespace

std::vector<LexToken> LexFormula(std::string_view aText, const EncodeContext& aContext) {
    Lexer lexer(aText, aContext);
    std::vector<LexToken> tokens;
    // The End token is added to the list as well, so even an empty text yields one token.
    do {
        tokens.push_back(lexer.Next());
    } while (tokens.back().kind != TokenKind::End);
    return tokens;
}

} // namespace wbs::xls
