/*
 * Scans a worksheet part's text from one '<' to the next and hands the attributes of row and col
 * start tags to Row and Column, which fill one shared result. The number of the next row is
 * carried from tag to tag, because a row may leave out its own, so the tags have to be taken in
 * file order.
 */
#include "Server/Xlsx/RowsAndColumns.h"

#include "Server/Workbook/WorkbookData.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace wbs::xlsx {
namespace {

// The slash is among the ends so that "<row/>" reads as "row", while a closing "</row>" gives an
// empty name and is passed over.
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
        std::size_t at = 0;
        while ((at = mAttributes.find(aName, at)) != std::string_view::npos) {
            const std::size_t end = at + aName.size();
            // A hit counts only at the start of a name: looking for "ht" in customHeight="1"
            // ht="15" first finds the end of customHeight, preceded by 'g', and goes on to the
            // real one.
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

    // None when the attribute is missing, does not begin with a digit, or does not fit 64 bits.
    std::optional<std::uint64_t> Number(std::string_view aName) const
    {
        const auto value = Value(aName);
        std::uint64_t number = 0;
        if (!value || std::from_chars(value->data(), value->data() + value->size(), number).ec != std::errc{})
            return std::nullopt;
        return number;
    }

private:
    // A view into the sheet part's text, which must outlive the tag.
    std::string_view mAttributes;
};

void Row(const Tag& aTag, std::uint64_t& aNextRow, RowsAndColumns& aResult)
{
    // r is 1-based; a row without it follows the one before.
    const auto number = aTag.Number("r");
    // r="5" gives index 4, and a following row without r then gets 5. An r of 0 or one that is no
    // number counts as missing.
    const std::uint64_t at = number && *number > 0 ? *number - 1 : aNextRow;
    // Advanced before the limit check, so that an unnumbered row after one past the sheet is also
    // past it.
    aNextRow = at + 1;
    if (at >= kMaxRows)
        return;
    const auto row = static_cast<std::uint32_t>(at);
    if (aTag.IsTrue("hidden"))
        aResult.hiddenRows.insert(row);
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
    // min and max are 1-based and inclusive: 3 to 5 hides indexes 2, 3 and 4. The check above
    // keeps a min of 0 from wrapping around, and kMaxColumns bounds the loop however large max is.
    for (std::uint64_t column = *first - 1; column < *last && column < kMaxColumns; ++column)
        aResult.hiddenColumns.insert(static_cast<std::uint32_t>(column));
}

} // namespace

RowsAndColumns ReadRowsAndColumns(std::string_view aSheetPart)
{
    RowsAndColumns result;
    std::uint64_t nextRow = 0;
    std::size_t at = 0;
    while ((at = aSheetPart.find('<', at)) != std::string_view::npos) {
        // Stepping past the '<' makes each turn advance, also those that leave through continue.
        ++at;
        std::size_t nameEnd = at;
        while (nameEnd < aSheetPart.size() && !IsNameEnd(aSheetPart[nameEnd]))
            ++nameEnd;
        std::string_view name = aSheetPart.substr(at, nameEnd - at);
        // A namespace prefix is dropped, so "x:row" is read as "row".
        if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        if (name != "row" && name != "col")
            continue;
        // A tag cut off before its '>' has the rest of the part as its attributes.
        const std::size_t close = aSheetPart.find('>', nameEnd);
        const Tag tag(
            aSheetPart.substr(nameEnd, (close == std::string_view::npos ? aSheetPart.size() : close) - nameEnd));
        if (name == "row")
            Row(tag, nextRow, result);
        else
            Column(tag, result);
        at = nameEnd;
    }
    return result;
}

} // namespace wbs::xlsx
