/*
 * Goes through a sheet's XML text once, from front to back and without building a tree, to collect
 * hidden rows and columns, rows with worked-out heights, a few marks of what the sheet contains,
 * and numbers that liborcus would not read exactly. ScanSheetPart finds the tags and wraps the
 * attributes of rows, columns, cells and values in a Tag for the helpers. Between tags it carries
 * the next row, the place within the row and whether the current cell holds a number, so tags must
 * be handled in document order.
 */
#include "Server/Xlsx/SheetScan.h"

#include "Server/Workbook/CellReference.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace wbs::xlsx {
namespace {

// The slash ends a name too, so a self-closing tag without attributes is still recognised.
// Tag::Value uses the same test for the character before an attribute.
bool IsNameEnd(char aCharacter)
{
    return aCharacter == ' ' || aCharacter == '\t' || aCharacter == '\r' || aCharacter == '\n' || aCharacter == '>' ||
           aCharacter == '/';
}

// One start tag's text after its name, up to its '>': its attributes.
class Tag {
public:
    explicit Tag(std::string_view anAttributes) : mAttributes(anAttributes) {}

    // The value of the attribute aName (without a namespace prefix), if the tag has it.
    std::optional<std::string_view> Value(std::string_view aName) const
    {
        // A plain search also hits the name inside longer names, so a hit counts only after a
        // space or a prefix's colon and before an equals sign. Looking for ht first finds the end
        // of customHeight, preceded by g, and moves on. The value is returned as it stands in the
        // XML, with entities not decoded.
        std::size_t at = 0;
        while ((at = mAttributes.find(aName, at)) != std::string_view::npos) {
            const std::size_t end = at + aName.size();
            const bool starts = at > 0 && (IsNameEnd(mAttributes[at - 1]) || mAttributes[at - 1] == ':');
            std::size_t equals = end;
            while (equals < mAttributes.size() && mAttributes[equals] == ' ')
                ++equals;
            if (starts && equals < mAttributes.size() && mAttributes[equals] == '=') {
                std::size_t quote = equals + 1;
                while (quote < mAttributes.size() && mAttributes[quote] == ' ')
                    ++quote;
                if (quote >= mAttributes.size() || (mAttributes[quote] != '"' && mAttributes[quote] != '\''))
                    return std::nullopt;
                // The value ends at the same kind of quote that opened it; the other kind may
                // occur inside.
                const std::size_t close = mAttributes.find(mAttributes[quote], quote + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                return mAttributes.substr(quote + 1, close - quote - 1);
            }
            at = end;
        }
        return std::nullopt;
    }

    bool IsTrue(std::string_view aName) const
    {
        const auto value = Value(aName);
        return value && (*value == "1" || *value == "true");
    }

    // A missing attribute, a text that does not start with a digit and a number past 64 bits all
    // give nothing, so callers treat them alike.
    std::optional<std::uint64_t> Number(std::string_view aName) const
    {
        const auto value = Value(aName);
        std::uint64_t number = 0;
        if (!value || std::from_chars(value->data(), value->data() + value->size(), number).ec != std::errc{})
            return std::nullopt;
        return number;
    }

private:
    std::string_view mAttributes;
};

void Row(const Tag& aTag, std::uint64_t& aNextRow, RowsAndColumns& aResult)
{
    // r is 1-based; a row without it follows the one before.
    const auto number = aTag.Number("r");
    // Rows are kept from 0. A row with r="5" is 4 and leaves aNextRow at 5, the place of a
    // following row without r. ScanSheetPart gets the current row back as aNextRow - 1, so the
    // count moves on even for rows past the limit.
    const std::uint64_t at = number && *number > 0 ? *number - 1 : aNextRow;
    aNextRow = at + 1;
    if (at >= kMaxRows)
        return;
    const auto row = static_cast<std::uint32_t>(at);
    if (aTag.IsTrue("hidden"))
        aResult.hiddenRows.insert(row);
    // A height without customHeight was worked out by the program that wrote the file, not set for
    // the row.
    if (aTag.Value("ht") && !aTag.IsTrue("customHeight"))
        aResult.workedOutHeightRows.insert(row);
}

void Column(const Tag& aTag, RowsAndColumns& aResult)
{
    if (!aTag.IsTrue("hidden"))
        return;
    const auto first = aTag.Number("min");
    const auto last = aTag.Number("max");
    if (!first || !last || *first == 0)
        return;
    // min and max count from 1 and both belong to the span: 2 to 4 gives columns 1, 2 and 3. The
    // second bound ends the loop at the workbook's last column however far the span reaches.
    for (std::uint64_t column = *first - 1; column < *last && column < kMaxColumns; ++column)
        aResult.hiddenColumns.insert(static_cast<std::uint32_t>(column));
}

bool IsXmlSpace(char aCharacter)
{
    return aCharacter == ' ' || aCharacter == '\t' || aCharacter == '\r' || aCharacter == '\n';
}

// Where the cells of a row stand: a cell without an address follows the one before it, as
// liborcus places it. The address is worked out only for a cell whose number is read again.
class CellPosition {
public:
    void StartRow(std::uint64_t aRow)
    {
        mRow = aRow;
        mReference = {};
        mWithoutReference = 0;
    }

    void Next(std::optional<std::string_view> aReference)
    {
        // Cells of every type have to pass through here, since each takes a place in the row. A
        // given address restarts the count.
        if (aReference) {
            mReference = *aReference;
            mWithoutReference = 0;
        } else {
            ++mWithoutReference;
        }
    }

    // The address of the cell Next was last given.
    std::optional<CellAddress> Address() const
    {
        // With no address in the row so far, its first cell stands in column 0, the second in
        // column 1.
        if (mReference.empty())
            return mWithoutReference > 0 ? Within(mRow, mWithoutReference - 1) : std::nullopt;
        const auto area = ParseA1Area(mReference);
        if (!area || !area->IsSingleCell())
            return std::nullopt; // past the sheet, or not an address: the cells after it are unknown
        // After C5, the second cell without an address is at column 2 + 2, which is E5. The row
        // comes from the address, not from the row tag.
        return Within(area->firstRow, std::uint64_t{area->firstColumn} + mWithoutReference);
    }

private:
    static std::optional<CellAddress> Within(std::uint64_t aRow, std::uint64_t aColumn)
    {
        // The comparison is made in 64 bits, before the casts, so a long run of cells cannot wrap
        // round into the sheet.
        if (aRow >= kMaxRows || aColumn >= kMaxColumns)
            return std::nullopt;
        return CellAddress{static_cast<std::uint32_t>(aRow), static_cast<std::uint32_t>(aColumn)};
    }

    // Counted from 0, and used only until a cell of the row gives an address.
    std::uint64_t mRow = 0;
    std::string_view mReference; // the last address given in the row
    std::uint64_t mWithoutReference = 0; // cells since it without one
};

// A cell's start tag: whether its <v> is a number (no type, or type n).
bool IsNumberCell(const Tag& aTag, std::string_view anAttributes, CellPosition& aPosition, SheetScan& aScan)
{
    const auto type = aTag.Value("t");
    if (type && (*type == "inlineStr" || *type == "e"))
        aScan.inlineOrErrorCells = true;
    // This must run whatever the type is, or later cells without an address would be placed too
    // far left.
    aPosition.Next(aTag.Value("r"));
    // A self-closing cell has no value and no end tag that would clear the caller's numberCell.
    return !(type && *type != "n") && !anAttributes.ends_with('/');
}

// For a number out of a double's range: whether it lies past the largest (else below the
// smallest), from the power of ten of its first significant digit, which is then hundreds away
// from zero.
bool Overflows(std::string_view aText)
{
    const std::size_t e = std::min(aText.find_first_of("eE"), aText.size());
    std::int64_t exponent = 0;
    // Without an exponent, e is the text's length, so at starts past the end and the exponent
    // stays 0.
    std::size_t at = e + 1;
    const bool negativeExponent = at < aText.size() && aText[at] == '-';
    if (at < aText.size() && (aText[at] == '-' || aText[at] == '+'))
        ++at;
    // Only the sign of the sum matters, so reading stops once the exponent is huge, before it
    // could overflow.
    for (; at < aText.size() && exponent < 1'000'000'000; ++at)
        exponent = exponent * 10 + (aText[at] - '0');
    if (negativeExponent)
        exponent = -exponent;
    const std::string_view mantissa = aText.substr(0, e);
    // A mantissa of zeros is not out of range, so a nonzero digit is there to find.
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // In 123.4e400 the first digit is two places above the units, so the sum is 402 and the number
    // is too large. In 0.004e-400 it is three places below, which gives -403, too small.
    const std::int64_t power = first < point ? static_cast<std::int64_t>(point - first) - 1
                                             : -static_cast<std::int64_t>(first - point);
    return exponent + power > 0;
}

} // namespace

bool LiborcusReadsExactly(std::string_view aText)
{
    std::size_t at = !aText.empty() && aText[0] == '-' ? 1 : 0;
    std::size_t digits = 0, afterPoint = 0;
    bool point = false;
    for (; at < aText.size(); ++at) {
        const char character = aText[at];
        if (character >= '0' && character <= '9') {
            ++digits;
            afterPoint += point ? 1 : 0;
        } else if (character == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Up to 15 digits make an integer below 2 to the 53rd, and the power of ten to divide by is
    // exact too, so a single division rounds correctly. Leading zeros count as digits: 0.1 has two
    // and passes, 0.30000000000000004 has 18 and does not. Exponents, plus signs and spaces are
    // refused above and leave the text to NumberOfText.
    return digits > 0 && digits <= 15 && afterPoint <= 22;
}

std::optional<double> NumberOfText(std::string_view aText)
{
    while (!aText.empty() && IsXmlSpace(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && IsXmlSpace(aText.back()))
        aText.remove_suffix(1);
    // std::from_chars accepts no leading plus, so it is taken off. In +-5 it stays, which makes
    // the text fail as a number.
    if (aText.size() > 1 && aText[0] == '+' && aText[1] != '-')
        aText.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    // The whole text must be a number. An out-of-range one passes this test as well, because end
    // still points past its last character.
    if (end != aText.data() + aText.size() || aText.empty())
        return std::nullopt;
    // std::from_chars leaves value untouched here, so the result is chosen by hand: 1e400 becomes
    // infinity and 1e-400 zero, each with the sign of the text.
    if (error == std::errc::result_out_of_range) {
        const double magnitude = Overflows(aText) ? std::numeric_limits<double>::infinity() : 0.0;
        return aText[0] == '-' ? -magnitude : magnitude;
    }
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

SheetScan ScanSheetPart(std::string_view aSheetPart)
{
    SheetScan scan;
    std::uint64_t nextRow = 0;
    CellPosition position;
    bool numberCell = false; // in a cell whose <v> holds a number, until its end
    std::size_t at = 0;
    // Text and attribute values write this character as an entity, so each one found begins a tag
    // or other markup.
    while ((at = aSheetPart.find('<', at)) != std::string_view::npos) {
        ++at;
        const bool endTag = at < aSheetPart.size() && aSheetPart[at] == '/';
        at += endTag ? 1 : 0;
        std::size_t nameEnd = at;
        while (nameEnd < aSheetPart.size() && !IsNameEnd(aSheetPart[nameEnd]))
            ++nameEnd;
        std::string_view name = aSheetPart.substr(at, nameEnd - at);
        // The namespace prefix is dropped, so a part that writes x:row is read like one that
        // writes row.
        if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        at = nameEnd;
        if (endTag) {
            if (name == "c")
                numberCell = false;
            continue;
        }
        if (name == "dataValidations")
            scan.dataValidation = true;
        else if (name == "conditionalFormatting")
            scan.conditionalFormats = true;
        // Other tags are passed over without reading their attributes.
        if (name != "row" && name != "col" && name != "c" && name != "v")
            continue;
        // In a text cut off inside a tag, close becomes the part's length; the test of close
        // further down then keeps the value from being read past the end.
        const std::size_t close = std::min(aSheetPart.find('>', nameEnd), aSheetPart.size());
        const std::string_view attributes = aSheetPart.substr(nameEnd, close - nameEnd);
        const Tag tag(attributes);
        if (name == "row") {
            Row(tag, nextRow, scan.rowsAndColumns);
            // Row has already moved nextRow on, so the row just begun is one less.
            position.StartRow(nextRow - 1);
        } else if (name == "col") {
            Column(tag, scan.rowsAndColumns);
        } else if (name == "c") {
            numberCell = IsNumberCell(tag, attributes, position, scan);
        } else if (numberCell && close < aSheetPart.size()) {
            const std::size_t textEnd = std::min(aSheetPart.find('<', close), aSheetPart.size());
            const std::string_view text = aSheetPart.substr(close + 1, textEnd - close - 1);
            // The cheapest test comes first: most plain numbers stop there, and the address is
            // parsed only for a number that will be kept. A number without a known place in the
            // sheet is left out.
            if (!LiborcusReadsExactly(text))
                if (const auto number = NumberOfText(text))
                    if (const auto cell = position.Address())
                        scan.numbers.emplace_back(*cell, *number);
            numberCell = false;
        }
    }
    return scan;
}

} // namespace wbs::xlsx
