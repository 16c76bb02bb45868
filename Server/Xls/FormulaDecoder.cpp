// Tokens to formula text: a stack machine over the reverse Polish token array. Each entry keeps
// its precedence so that parentheses appear where the order needs them even when the tokens carry
// no explicit parenthesis token; explicit ones make their entry an atom, so none doubles.

#include "Server/Xls/FormulaTokens.h"

#include "Server/Workbook/CellErrors.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FunctionTable.h"
#include "Server/Xls/Utf16.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace wbs::xls {
namespace {

// Rebuilds formula text from token bytes. Run hands token after token to Step; operands push text
// onto FStack, while operators and calls take entries off it and push the joined text back. The
// reading methods share FPos, so a token's bytes must be checked with Has and then consumed in the
// order they are stored. A token that is unhandled, cut short or lacking operands ends the work
// with nullopt, so the caller gets a whole formula or none. Sheet and add-in names come through
// the functions held in DecodeContext.
enum Precedence { kComparison = 1, kConcat, kAdditive, kMultiplicative, kPower, kUnary, kPercent, kAtom };

// The precedence is that of the outermost operator in text; a later operator compares it with its
// own to see whether brackets are needed.
struct Entry {
    std::string text;
    int precedence = kAtom;
    bool isAddInName = false; // usable only as the name of a function call
};

// to_chars without a precision gives the shortest digits that read back as the same double, at
// most 24 characters, so the buffer suffices. 1e+300 comes out as "1E+300".
std::string NumberText(double aValue) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, aValue);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

// A code without a text of its own becomes #N/A instead of failing the formula.
std::string ErrorText(std::uint8_t aCode) {
    const std::string_view text = CellErrorText(static_cast<CellError>(aCode));
    return std::string(text.empty() ? CellErrorText(CellError::NA) : text);
}

class Decoder {
public:
    Decoder(std::string_view aTokens, const DecodeContext& aContext) : FTokens(aTokens), FContext(aContext) {}

    std::optional<std::string> Run() {
        while (FPos < FTokens.size()) {
            if (!Step()) return std::nullopt;
        }
        // Complete tokens reduce to exactly one entry. None means an empty array, several mean
        // operands that no operator took, and a lone add-in name is no value.
        if (FStack.size() != 1 || FStack.back().isAddInName) return std::nullopt;
        return "=" + FStack.back().text;
    }

private:
    std::string_view FTokens;
    const DecodeContext& FContext;
    std::size_t FPos = 0;
    std::vector<Entry> FStack;

    // Must come before each read of operand bytes, since U8, U16 and direct moves of FPos check
    // nothing. Keeping FPos within the tokens also keeps this unsigned difference from wrapping.
    bool Has(std::size_t aCount) const { return FTokens.size() - FPos >= aCount; }
    std::uint8_t U8() { return GetU8(FTokens, FPos++); }
    std::uint16_t U16() {
        FPos += 2;
        return GetU16(FTokens, FPos - 2);
    }

    // Returns true in every case, so that a case in Step can end with it, alone or behind a check.
    bool Push(std::string aText, int aPrecedence = kAtom) {
        FStack.push_back(Entry{std::move(aText), aPrecedence});
        return true;
    }

    static std::string Wrapped(const Entry& aEntry, int aNeeded) {
        return aEntry.precedence < aNeeded ? "(" + aEntry.text + ")" : aEntry.text;
    }

    // The right operand was pushed last and comes off first. For 8-(3-2) the right entry has
    // precedence 3 but 4 is asked for, so it is bracketed; in 8-3-2 the left entry needs only 3
    // and stays bare.
    bool Binary(std::string_view aOp, int aPrecedence) {
        if (FStack.size() < 2) return false;
        Entry right = std::move(FStack.back());
        FStack.pop_back();
        Entry left = std::move(FStack.back());
        FStack.pop_back();
        // Operators associate to the left: an equal-precedence right operand needs parentheses.
        return Push(Wrapped(left, aPrecedence) + std::string(aOp) + Wrapped(right, aPrecedence + 1), aPrecedence);
    }

    // The column field holds the column in its low 8 bits, with 0x8000 for a relative row and
    // 0x4000 for a relative column; a clear flag yields "$". Row 4 with field 0xC001 reads B5,
    // with 0x4001 it reads B$5.
    std::string CellText(std::uint16_t aRow, std::uint16_t aColumnField, bool aRelativeOffsets) const {
        const bool rowRelative = (aColumnField & 0x8000) != 0;
        const bool columnRelative = (aColumnField & 0x4000) != 0;
        std::int64_t row = aRow;
        std::int64_t column = aColumnField & 0xFF;
        if (aRelativeOffsets) {
            // Shared formulas store relative parts as signed offsets from the cell.
            if (rowRelative) row = FContext.baseRow + static_cast<std::int16_t>(aRow);
            if (columnRelative) column = FContext.baseColumn + static_cast<std::int8_t>(aColumnField & 0xFF);
            // Offsets wrap round the sheet's edges. The second remainder is needed because C++
            // keeps a negative dividend's sign: -1 from the first of 65536 rows must give index
            // 65535, not -1.
            row = ((row % kMaxRows) + kMaxRows) % kMaxRows;
            column = ((column % kMaxColumns) + kMaxColumns) % kMaxColumns;
        }
        return (columnRelative ? "" : "$") + ColumnLetters(static_cast<std::uint32_t>(column)) + (rowRelative ? "" : "$") +
               std::to_string(row + 1);
    }

    std::string AreaText(std::uint16_t aRow1, std::uint16_t aRow2, std::uint16_t aCol1, std::uint16_t aCol2, bool aOffsets) const {
        const bool rowAbs1 = !(aCol1 & 0x8000), rowAbs2 = !(aCol2 & 0x8000);
        const bool colAbs1 = !(aCol1 & 0x4000), colAbs2 = !(aCol2 & 0x4000);
        // All rows with both ends absolute are written as whole columns, so A$1:C$65536 becomes
        // A:C. Relative rows keep the long form, because the short one could not show them.
        // Offsets are not positions yet, so they skip this test.
        if (!aOffsets && aRow1 == 0 && aRow2 == kMaxRows - 1 && rowAbs1 && rowAbs2) {
            return (colAbs1 ? "$" : "") + ColumnLetters(aCol1 & 0xFF) + ":" + (colAbs2 ? "$" : "") + ColumnLetters(aCol2 & 0xFF);
        }
        if (!aOffsets && (aCol1 & 0xFF) == 0 && (aCol2 & 0xFF) == kMaxColumns - 1 && colAbs1 && colAbs2) {
            return (rowAbs1 ? "$" : "") + std::to_string(aRow1 + 1) + ":" + (rowAbs2 ? "$" : "") + std::to_string(aRow2 + 1);
        }
        return CellText(aRow1, aCol1, aOffsets) + ":" + CellText(aRow2, aCol2, aOffsets);
    }

    // The text from sheetOf is used as it comes, so it must already hold any quotes the sheet name
    // needs.
    std::optional<std::string> SheetPrefix() {
        const std::uint16_t index = U16();
        if (!FContext.sheetOf) return std::nullopt;
        const auto sheets = FContext.sheetOf(index);
        if (!sheets) return std::nullopt;
        return *sheets + "!";
    }

    bool Function(const FunctionInfo* aInfo, std::size_t aCount) {
        if (!aInfo) return false;
        return Call(aInfo->name, aCount);
    }

    bool Call(std::string_view aName, std::size_t aCount) {
        if (FStack.size() < aCount) return false;
        std::string text = std::string(aName) + "(";
        // Stack order is argument order. With 5 entries and 2 arguments the loop visits 3 and 4,
        // and only 4 gets a comma. An omitted argument is an empty entry, which keeps the gap in
        // IF(A1,,1).
        for (std::size_t i = FStack.size() - aCount; i < FStack.size(); ++i) {
            if (FStack[i].isAddInName) return false;
            if (i + aCount != FStack.size()) text += ",";
            text += FStack[i].text;
        }
        FStack.resize(FStack.size() - aCount);
        return Push(text + ")");
    }

    // Function 255 calls the function named by its first argument (an add-in name).
    bool AddInCall(std::size_t aCount) {
        if (aCount == 0 || FStack.size() < aCount) return false;
        // The name lies below its arguments: with a count of 3 it is the third entry from the top.
        // Its text is moved out before the erase, which invalidates this reference.
        Entry& name = FStack[FStack.size() - aCount];
        if (!name.isAddInName) return false;
        const std::string function = std::move(name.text);
        FStack.erase(FStack.end() - static_cast<std::ptrdiff_t>(aCount));
        return Call(function, aCount - 1);
    }

    bool AddInName() {
        if (!Has(6)) return false;
        const std::uint16_t entry = U16();
        const std::uint16_t number = U16();
        FPos += 2;
        if (!FContext.addInNameOf) return false;
        auto name = FContext.addInNameOf(entry, number);
        if (!name) return false;
        // EmitAddInCall puts this prefix before the names it writes; it is taken off so that the
        // formula shows the bare function name.
        if (name->rfind(kAddInPrefix, 0) == 0) name->erase(0, kAddInPrefix.size());
        FStack.push_back(Entry{std::move(*name), kAtom, true});
        return true;
    }

    bool Attribute() {
        if (!Has(3)) return false;
        const std::uint8_t options = U8();
        const std::uint16_t data = U16();
        // Each offset takes two bytes, so data = 2 means 6 bytes to skip. Left in place, they
        // would be read as tokens.
        if (options & 0x04) { // CHOOSE's jump table: data + 1 offsets
            if (!Has((std::size_t{data} + 1) * 2)) return false;
            FPos += (std::size_t{data} + 1) * 2;
        }
        // This form of SUM has no function token; the attribute follows its operand and wraps the
        // top entry.
        if (options & 0x10) { // SUM of one argument
            if (FStack.empty()) return false;
            FStack.back() = Entry{"SUM(" + FStack.back().text + ")", kAtom};
        }
        return true; // volatile, IF and jump markers and spaces change nothing in the text
    }

    bool Step() {
        const std::uint8_t code = U8();
        // From 0x20 on, bits 5 and 6 give the operand class, which the text does not show: 0x24,
        // 0x44 and 0x64 all become 0x24. Lower codes have no class.
        const std::uint8_t base = code >= 0x20 ? static_cast<std::uint8_t>((code & 0x1F) | 0x20) : code;
        switch (base) {
        case 0x03: return Binary("+", kAdditive);
        case 0x04: return Binary("-", kAdditive);
        case 0x05: return Binary("*", kMultiplicative);
        case 0x06: return Binary("/", kMultiplicative);
        case 0x07: return Binary("^", kPower);
        case 0x08: return Binary("&", kConcat);
        case 0x09: return Binary("<", kComparison);
        case 0x0A: return Binary("<=", kComparison);
        case 0x0B: return Binary("=", kComparison);
        case 0x0C: return Binary(">=", kComparison);
        case 0x0D: return Binary(">", kComparison);
        case 0x0E: return Binary("<>", kComparison);
        case 0x12:
        case 0x13:
            if (FStack.empty()) return false;
            // A sign binds tighter than "^" in Excel, so a negated power is bracketed as -(2^3),
            // while -5% needs no brackets.
            FStack.back() = Entry{(base == 0x13 ? "-" : "+") + Wrapped(FStack.back(), kUnary), kUnary};
            return true;
        case 0x14:
            if (FStack.empty()) return false;
            FStack.back() = Entry{Wrapped(FStack.back(), kPercent) + "%", kPercent};
            return true;
        case 0x15:
            if (FStack.empty()) return false;
            FStack.back() = Entry{"(" + FStack.back().text + ")", kAtom};
            return true;
        case 0x16: return Push("");
        case 0x17: return StringConstant();
        case 0x19: return Attribute();
        case 0x1C: return Has(1) && Push(ErrorText(U8()));
        case 0x1D: return Has(1) && Push(U8() ? "TRUE" : "FALSE");
        case 0x1E: return Has(2) && Push(std::to_string(U16()));
        case 0x1F:
            if (!Has(8)) return false;
            FPos += 8;
            return Push(NumberText(GetF64(FTokens, FPos - 8)));
        case 0x21:
            if (!Has(2)) return false;
            // This token stores no argument count, so the count comes from the function table.
            if (const FunctionInfo* info = FindFunction(U16())) return Function(info, info->minArgs);
            return false;
        case 0x22: {
            if (!Has(3)) return false;
            const std::uint8_t count = U8();
            const std::uint16_t index = U16();
            if (index & 0x8000) return false; // a command-equivalent function
            if (index == 0x00FF) return AddInCall(count & 0x7F);
            return Function(FindFunction(index), count & 0x7F);
        }
        case 0x24:
        case 0x2C: {
            if (!Has(4)) return false;
            // Read into a variable first, because C++ does not fix the order in which call
            // arguments are evaluated; two U16 calls in one list could swap row and column.
            const std::uint16_t row = U16();
            return Push(CellText(row, U16(), base == 0x2C));
        }
        case 0x25:
        case 0x2D: {
            if (!Has(8)) return false;
            const std::uint16_t r1 = U16(), r2 = U16(), c1 = U16(), c2 = U16();
            return Push(AreaText(r1, r2, c1, c2, base == 0x2D));
        }
        case 0x26: // memory area and friends: a header, then the subexpression inline
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2E:
            if (!Has(6)) return false;
            FPos += 6;
            return true;
        case 0x39: return AddInName();
        case 0x2A: return Has(4) && (FPos += 4, Push("#REF!"));
        case 0x2B: return Has(8) && (FPos += 8, Push("#REF!"));
        case 0x3A: {
            if (!Has(6)) return false;
            // The sheet index stands before the row and column, so it must be consumed first.
            const auto prefix = SheetPrefix();
            const std::uint16_t row = U16(), col = U16();
            return prefix && Push(*prefix + CellText(row, col, false));
        }
        case 0x3B: {
            if (!Has(10)) return false;
            const auto prefix = SheetPrefix();
            const std::uint16_t r1 = U16(), r2 = U16(), c1 = U16(), c2 = U16();
            return prefix && Push(*prefix + AreaText(r1, r2, c1, c2, false));
        }
        case 0x3C:
        case 0x3D: {
            if (!Has(base == 0x3C ? 6 : 10)) return false;
            const auto prefix = SheetPrefix();
            FPos += base == 0x3C ? 4 : 8;
            return prefix && Push(*prefix + "#REF!");
        }
        default: return false; // names, arrays, shared-formula and table references
        }
    }

    bool StringConstant() {
        if (!Has(2)) return false;
        // The count is in characters: a wide text takes twice as many bytes. The narrow form
        // stores one byte for each, hence the Latin-1 conversion below.
        const std::size_t count = U8();
        const bool wide = U8() & 0x01;
        if (!Has(count * (wide ? 2 : 1))) return false;
        std::string text;
        if (wide) {
            // All units are gathered before converting, since a character outside the basic plane
            // spans two of them.
            std::u16string units;
            for (std::size_t i = 0; i < count; ++i) units.push_back(static_cast<char16_t>(U16()));
            text = Utf16ToUtf8(units);
        } else {
            text = Latin1ToUtf8(FTokens.substr(FPos, count));
            FPos += count;
        }
        std::string quoted = "\"";
        // Formula text doubles a quote inside a constant: a"b is written "a""b".
        for (const char c : text) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        return Push(quoted + "\"");
    }
};

} // namespace

std::optional<std::string> DecodeFormula(std::string_view aTokens, const DecodeContext& aContext) {
    return Decoder(aTokens, aContext).Run();
}

} // namespace wbs::xls
