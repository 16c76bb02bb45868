/*
 * Turns the styles and tables of an .ods package into one OdsSheetParts for each top-level table,
 * in document order. StyleReader first gathers maps from style names to format codes, sizes,
 * visibility and text settings. TableReader then moves a row and column cursor through the content
 * and looks up the styles of its cells, rows and columns in those maps. The maps must be complete
 * before the first table is read, so the content part is walked twice. Repeat counts are expanded
 * into single cells, rows and columns, clipped to the grid.
 */
#include "Server/Xlsx/OdsParts.h"

#include "Server/Workbook/Dimensions.h"
#include "Server/Workbook/FormatCodes.h"
#include "Server/Xlsx/SheetScan.h"
#include "Server/Xlsx/XmlElements.h"
#include "Server/Xlsx/ZipPart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace wbs::xlsx {
namespace {

// The most cells whose format or time is recorded: repeated rows and columns stay bounded.
constexpr std::size_t kMaxRecordedCells = std::size_t{1} << 20;

// A missing attribute and an empty one both come back as an empty string, so callers test for
// emptiness only.
std::string Attribute(const XmlElement& anElement, const char* aName)
{
    const auto found = anElement.attributes.find(aName);
    return found == anElement.attributes.end() ? std::string() : found->second;
}

// For repeat and span counts, where absence means one. Text that is no number, or one too large
// for 64 bits, leaves the initial 1 in place, and a zero is raised to 1, so the cursor moves on
// with each element.
std::uint64_t Count(const XmlElement& anElement, const char* aName)
{
    const std::string text = Attribute(anElement, aName);
    std::uint64_t value = 1;
    if (!text.empty())
        std::from_chars(text.data(), text.data() + text.size(), value);
    return value == 0 ? 1 : value;
}

// A literal of a format code: as it is when the application shows it so, else in quotes.
std::string Literal(const std::string& aText)
{
    if (aText.find_first_not_of("/:-., ()$%") == std::string::npos)
        return aText;
    // A quote inside the text would end the quoted part early, so quotes are dropped: the text kg
    // becomes "kg" with its quotes, while a lone "/" or ". " has already been returned bare.
    std::string quoted = "\"";
    for (const char character : aText)
        if (character != '"')
            quoted.push_back(character);
    return quoted + "\"";
}

// The cap of 30 keeps a huge digit count in the file from becoming an equally long string.
std::string Zeros(std::uint64_t aCount)
{
    return std::string(static_cast<std::size_t>(std::min<std::uint64_t>(aCount, 30)), '0');
}

// An ODF length ("0.889in", "2.258cm", "12pt") in points.
std::optional<double> PointsOfLength(std::string_view aLength)
{
    double value = 0;
    const auto [end, error] = std::from_chars(aLength.data(), aLength.data() + aLength.size(), value);
    // from_chars also accepts "inf" and "nan", hence the finiteness test.
    if (error != std::errc{} || !std::isfinite(value) || value < 0)
        return std::nullopt;
    // What follows the number must be exactly one of the units below: "0.889in" gives 0.889 * 72 =
    // 64.008 points, while "80%" and a bare "0" give none.
    const std::string_view unit(end, static_cast<std::size_t>(aLength.data() + aLength.size() - end));
    static constexpr std::pair<std::string_view, double> kPointsPerUnit[] = {
        {"pt", 1.0}, {"in", 72.0}, {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"pc", 12.0}, {"px", 0.75}};
    for (const auto& [name, points] : kPointsPerUnit)
        if (unit == name)
            return value * points;
    return std::nullopt;
}

// The number styles of a part, made format codes, and the cell styles naming them.
class StyleReader {
public:
    // May be called for several parts in turn. The maps are kept between calls, so a style in a
    // later part replaces the settings of an earlier one with the same name.
    void Read(const std::string& aPart)
    {
        WalkXml(aPart,
                {[&](const XmlElement& anElement) { Start(anElement); }, [&](std::string_view aName) { End(aName); },
                 [&](std::string_view aText) {
                     if (mInText)
                         mText.append(aText);
                 }});
    }

    std::map<std::string, std::string> codes;      // data style -> code
    std::map<std::string, std::string> cellStyles; // cell style -> data style
    std::map<std::string, bool> hiddenTables;      // table style -> hidden
    std::map<std::string, double> columnWidths;    // column style -> width in points
    std::map<std::string, double> rowHeights;      // row style -> height in points, unless optimal
    std::set<std::string> wrappingStyles;          // cell styles wrapping their text

    // The cell style's text style when neither it nor a parent sets cell properties.
    std::optional<OdsTextStyle> TextStyleOf(const std::string& aStyle) const
    {
        // Parents are looked up by name only here, after reading, so a style may stand before its
        // parent in the file. One style with cell properties anywhere in the chain rules out the
        // whole chain; an unknown parent just ends it.
        std::vector<const CellStyle*> chain; // the style first, then its parents
        for (std::string name = aStyle; !name.empty() && chain.size() < kMaxStyleDepth;) {
            const auto found = mCellStyles.find(name);
            if (found == mCellStyles.end())
                break;
            if (found->second.cellProperties)
                return std::nullopt;
            chain.push_back(&found->second);
            name = found->second.parent;
        }
        if (chain.empty())
            return std::nullopt;
        OdsTextStyle merged;
        const auto take = [](auto& aTarget, const auto& aSource) {
            if (aSource)
                aTarget = aSource;
        };
        // Runs from the farthest ancestor down to the style itself, so the nearest setting wins: a
        // parent with bold true and a child with bold false merge to false. Settings nobody made
        // stay unset.
        for (auto style = chain.rbegin(); style != chain.rend(); ++style) {
            const OdsTextStyle& own = (*style)->text;
            take(merged.fontName, own.fontName);
            take(merged.fontPoints, own.fontPoints);
            take(merged.bold, own.bold);
            take(merged.italic, own.italic);
            take(merged.color, own.color);
            take(merged.underline, own.underline);
            take(merged.horizontal, own.horizontal);
        }
        return merged;
    }

private:
    void Start(const XmlElement& anElement)
    {
        const std::string_view name = anElement.name;
        const bool longForm = Attribute(anElement, "style") == "long";
        // Opens a number style; while mStyle holds its name, the elements inside add to mCode.
        // Elements such as a default style, which carry no name, leave mStyle empty and so open
        // nothing.
        if (name.ends_with("-style") && name != "text-style" && mStyle.empty() && name != "boolean-style") {
            mStyle = Attribute(anElement, "name");
            mCode.clear();
        } else if (name == "style") {
            mCurrentStyle = Attribute(anElement, "name");
            // Cleared first so that text and paragraph properties of a style of another family are
            // not written into the previous cell style.
            mCellStyle = nullptr;
            if (Attribute(anElement, "family") == "table-cell") {
                mCellStyle = &mCellStyles[mCurrentStyle];
                *mCellStyle = CellStyle{};
                mCellStyle->parent = Attribute(anElement, "parent-style-name");
            }
            const std::string data = Attribute(anElement, "data-style-name");
            if (!data.empty())
                cellStyles[mCurrentStyle] = data;
        } else if (name == "table-properties" && !mCurrentStyle.empty()) {
            // Only an explicit "false" hides a table; a missing attribute leaves it shown.
            hiddenTables[mCurrentStyle] = Attribute(anElement, "display") == "false";
        } else if (name == "table-cell-properties" && !mCurrentStyle.empty()) {
            if (Attribute(anElement, "wrap-option") == "wrap")
                wrappingStyles.insert(mCurrentStyle);
            // The presence of the element is enough, whatever it sets. A style that only turns
            // wrapping on is thus listed in wrappingStyles but gets no text style from
            // TextStyleOf.
            if (mCellStyle)
                mCellStyle->cellProperties = true;
        } else if (name == "text-properties" && mCellStyle) {
            ReadTextProperties(anElement, mCellStyle->text);
        } else if (name == "paragraph-properties" && mCellStyle) {
            mCellStyle->text.horizontal = HorizontalOf(Attribute(anElement, "text-align"));
        } else if (name == "table-column-properties" && !mCurrentStyle.empty()) {
            if (const auto width = PointsOfLength(Attribute(anElement, "column-width")))
                columnWidths[mCurrentStyle] = *width;
        } else if (name == "table-row-properties" && !mCurrentStyle.empty()) {
            // An optimal height, or one that does not say, is left out, so the row has no height
            // of its own in the result.
            const auto height = PointsOfLength(Attribute(anElement, "row-height"));
            if (height && Attribute(anElement, "use-optimal-row-height") == "false")
                rowHeights[mCurrentStyle] = *height;
        } else if (mStyle.empty()) {
            // From here on the elements are pieces of the open number style, appended in document
            // order: a long day, the text ".", a long month, the text "." and a long year give
            // dd.mm.yyyy.
            return;
        } else if (name == "year") {
            mCode += longForm ? "yyyy" : "yy";
        } else if (name == "month") {
            const bool textual = Attribute(anElement, "textual") == "true";
            // The textual flag picks the name over the number: March is mmmm or mmm as text, mm or
            // m as digits.
            mCode += textual ? (longForm ? "mmmm" : "mmm") : (longForm ? "mm" : "m");
        } else if (name == "day") {
            mCode += longForm ? "dd" : "d";
        } else if (name == "day-of-week") {
            mCode += longForm ? "dddd" : "ddd";
        } else if (name == "hours") {
            mCode += longForm ? "hh" : "h";
        } else if (name == "minutes") {
            mCode += longForm ? "mm" : "m";
        } else if (name == "seconds") {
            mCode += longForm ? "ss" : "s";
            const std::uint64_t decimals = Count(anElement, "decimal-places");
            if (!Attribute(anElement, "decimal-places").empty() && decimals > 0)
                mCode += "." + Zeros(decimals);
        } else if (name == "am-pm") {
            mCode += "AM/PM";
        } else if (name == "number" || name == "scientific-number") {
            // A missing number of places must mean none here, so Count, which would make it one,
            // is not used. Two places with grouping give #,##0.00.
            const std::string places = Attribute(anElement, "decimal-places");
            std::uint64_t decimals = 0;
            if (!places.empty())
                std::from_chars(places.data(), places.data() + places.size(), decimals);
            mCode += Attribute(anElement, "grouping") == "true" ? "#,##0" : "0";
            if (decimals > 0)
                mCode += "." + Zeros(decimals);
            // Count supplies at least one exponent digit: two places and two exponent digits give
            // 0.00E+00.
            if (name == "scientific-number")
                mCode += "E+" + Zeros(Count(anElement, "min-exponent-digits"));
        } else if (name == "text" || name == "currency-symbol") {
            // The parser may hand the text over in several pieces, so it is collected in mText and
            // made a literal only when the element ends.
            mInText = true;
            mText.clear();
        }
    }

    void End(std::string_view aName)
    {
        if ((aName == "text" || aName == "currency-symbol") && mInText) {
            mInText = false;
            mCode += Literal(mText);
        } else if (aName.ends_with("-style") && !mStyle.empty()) {
            // A style that produced no code gets no entry, and cells using it then get no number
            // format. List styles and others that merely share the name ending drop out here too.
            if (!mCode.empty())
                codes[mStyle] = mCode;
            // An empty mStyle is what lets the next number style open.
            mStyle.clear();
        } else if (aName == "style") {
            mCurrentStyle.clear();
            mCellStyle = nullptr;
        }
    }

    // The results are XlHAlign values. "start" counts as left and "end" as right, whatever the
    // writing direction; any other word leaves the alignment unset, so a parent's can show
    // through.
    static std::optional<std::int32_t> HorizontalOf(const std::string& anAlignment)
    {
        if (anAlignment == "start" || anAlignment == "left")
            return -4131;
        if (anAlignment == "end" || anAlignment == "right")
            return -4152;
        if (anAlignment == "center")
            return -4108;
        if (anAlignment == "justify")
            return -4130;
        return std::nullopt;
    }

    // Fills only the settings the element names. An unset one means "ask the parent", which
    // differs from an explicit false or none.
    static void ReadTextProperties(const XmlElement& anElement, OdsTextStyle& aStyle)
    {
        std::string family = Attribute(anElement, "font-family");
        // A family name with spaces may come in single quotes, which are not part of the font's
        // name.
        std::erase(family, '\'');
        if (family.empty())
            family = Attribute(anElement, "font-name");
        if (!family.empty())
            aStyle.fontName = family;
        if (const auto points = PointsOfLength(Attribute(anElement, "font-size")); points && *points > 0)
            aStyle.fontPoints = points;
        // "normal" or "400" stores false rather than nothing, so that a style can undo its
        // parent's bold; "bold" and "700" store true.
        if (const std::string weight = Attribute(anElement, "font-weight"); !weight.empty())
            aStyle.bold = weight == "bold" || (weight >= "600" && weight.size() == 3);
        if (const std::string slant = Attribute(anElement, "font-style"); !slant.empty())
            aStyle.italic = slant == "italic" || slant == "oblique";
        // Takes #RRGGBB only and swaps the outer bytes for the workbook's order: #FF8000 becomes
        // 0x000080FF. All six digits must parse, otherwise the colour stays unset.
        if (const std::string colour = Attribute(anElement, "color"); colour.size() == 7 && colour[0] == '#') {
            std::uint32_t rgb = 0;
            const auto [end, error] = std::from_chars(colour.data() + 1, colour.data() + 7, rgb, 16);
            if (error == std::errc{} && end == colour.data() + 7)
                aStyle.color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        }
        const std::string line = Attribute(anElement, "text-underline-style");
        const std::string type = Attribute(anElement, "text-underline-type");
        // "none" in either attribute is stored as a setting of its own, so it overrides an
        // underlined parent. Dotted, wavy and other line styles become a single underline unless
        // the type is double.
        if (line == "none" || type == "none")
            aStyle.underline = -4142;
        else if (!line.empty() || !type.empty())
            aStyle.underline = type == "double" ? xl::kUnderlineDouble : xl::kUnderlineSingle;
    }

    // A cell style as it stands in the file, before its parents are merged in.
    struct CellStyle {
        std::string parent;
        bool cellProperties = false;
        OdsTextStyle text;
    };
    // Also ends the walk in TextStyleOf when styles name each other as parents in a circle.
    static constexpr std::size_t kMaxStyleDepth = 16;
    std::map<std::string, CellStyle> mCellStyles;
    // Points into mCellStyles; a std::map keeps its elements in place, so adding further styles
    // does not move it.
    CellStyle* mCellStyle = nullptr; // the cell style being read

    std::string mStyle; // the number style being read
    std::string mCode;
    std::string mCurrentStyle; // the style:style being read
    bool mInText = false;
    std::string mText;
};

// PT13H30M00S as a fraction of a day.
std::optional<double> TimeOf(std::string_view aDuration)
{
    if (!aDuration.starts_with("PT"))
        return std::nullopt;
    double total = 0;
    std::size_t at = 2;
    while (at < aDuration.size()) {
        double value = 0;
        const auto [end, error] = std::from_chars(aDuration.data() + at, aDuration.data() + aDuration.size(), value);
        // A number with no unit letter after it makes the whole duration unreadable.
        if (error != std::errc{} || end == aDuration.data() + aDuration.size())
            return std::nullopt;
        const char unit = *end;
        total += value * (unit == 'H' ? 3600 : unit == 'M' ? 60 : unit == 'S' ? 1 : 0);
        at = static_cast<std::size_t>(end - aDuration.data()) + 1;
    }
    // PT13H30M00S is 13 * 3600 + 30 * 60 = 48,600 seconds, or 0.5625. Hours are not wrapped at 24,
    // so PT36H gives 1.5.
    return total / 86400.0;
}

// Walks the content part with mRow and mColumn as the zero-based position of the current cell. The
// cursor advances when a row or cell ends, not when it starts, so whatever lies inside a cell
// still sees that cell's position.
class TableReader {
public:
    TableReader(const StyleReader& aStyles, std::vector<OdsSheetParts>& aSheets) : mStyles(aStyles), mSheets(aSheets) {}

    void Read(const std::string& aPart)
    {
        WalkXml(aPart,
                {[&](const XmlElement& anElement) { Start(anElement); }, [&](std::string_view aName) { End(aName); },
                 [&](std::string_view aText) {
                     if (mInAnnotationParagraph)
                         mComment.append(aText);
                     else if (mInAnnotationCreator)
                         mCommentAuthor.append(aText);
                 }});
    }

private:
    // Valid only once a top-level table has started; Start and End return early at depth 0 for
    // this reason.
    OdsSheetParts& Sheet() { return mSheets.back(); }

    std::string CodeOfStyle(const std::string& aStyle) const
    {
        const auto data = mStyles.cellStyles.find(aStyle);
        if (data == mStyles.cellStyles.end())
            return {};
        const auto code = mStyles.codes.find(data->second);
        return code == mStyles.codes.end() ? std::string() : code->second;
    }

    // Each run covers the columns from first up to, but not including, first + count. A column
    // past the declared ones has no style.
    std::string ColumnStyle(std::uint64_t aColumn) const
    {
        for (const auto& [first, count, style] : mColumnStyles)
            if (aColumn >= first && aColumn < first + count)
                return style;
        return {};
    }

    void Start(const XmlElement& anElement)
    {
        const std::string_view name = anElement.name;
        if (name == "table" && mDepth == 0) {
            // The cursor and the column runs start afresh for each sheet, but mRecorded does not:
            // its limit covers all sheets together.
            mSheets.emplace_back();
            const auto hidden = mStyles.hiddenTables.find(Attribute(anElement, "style-name"));
            Sheet().hidden = hidden != mStyles.hiddenTables.end() && hidden->second;
            mRow = 0;
            mColumnStyles.clear();
            mColumnsDeclared = 0;
            ++mDepth;
        } else if (mDepth == 0) {
            return;
        } else if (name == "table" || name == "shapes") {
            ++mDepth; // a table inside a drawing: not the sheet's rows
        } else if (mDepth > 1) {
            // Rows, cells and comments nested in a drawing must not move the sheet's cursor or be
            // recorded as its own.
            return;
        } else if (name == "table-column") {
            const std::uint64_t count = Count(anElement, "number-columns-repeated");
            // A repeated column is kept as one run here, whatever its length; only the hidden and
            // width entries below are written column by column.
            mColumnStyles.push_back({mColumnsDeclared, count, Attribute(anElement, "default-cell-style-name")});
            const bool hidden = Hidden(anElement);
            const auto width = mStyles.columnWidths.find(Attribute(anElement, "style-name"));
            // Files often repeat the last column out to the edge of a larger grid, so the loop
            // stops at this grid's edge.
            for (std::uint64_t column = mColumnsDeclared; column < mColumnsDeclared + count && column < kMaxColumns;
                 ++column) {
                if (hidden)
                    Sheet().hiddenColumns.insert(static_cast<std::uint32_t>(column));
                if (width != mStyles.columnWidths.end())
                    Sheet().columnWidths[static_cast<std::uint32_t>(column)] = ColumnCharactersOfPoints(width->second);
            }
            mColumnsDeclared += count;
        } else if (name == "table-row") {
            mRowRepeat = Count(anElement, "number-rows-repeated");
            mColumn = 0;
            const bool hidden = Hidden(anElement);
            const auto height = mStyles.rowHeights.find(Attribute(anElement, "style-name"));
            const bool sized = height != mStyles.rowHeights.end();
            // Skipped for rows with nothing to record, so a long run of plain rows costs nothing.
            if (hidden || sized)
                for (std::uint64_t row = mRow; row < mRow + mRowRepeat && row < kMaxRows; ++row) {
                    if (hidden)
                        Sheet().hiddenRows.insert(static_cast<std::uint32_t>(row));
                    if (sized)
                        Sheet().rowHeights[static_cast<std::uint32_t>(row)] =
                            SnapRowHeight(std::min(height->second, kMaxRowHeight));
                }
        } else if (name == "table-cell" || name == "covered-table-cell") {
            // Covered cells, which lie under a merged area, need their repeat count too: End adds
            // it to mColumn, and without it the cells to their right would be placed too far left.
            mCellRepeat = Count(anElement, "number-columns-repeated");
            if (name == "table-cell")
                Cell(anElement);
        } else if (name == "annotation") {
            mInAnnotation = true;
            mComment.clear();
            mCommentAuthor.clear();
        } else if (name == "creator" && mInAnnotation) {
            mInAnnotationCreator = true;
        } else if (name == "p" && mInAnnotation) {
            // Paragraphs are joined by line breaks; the first gets none before it.
            if (!mComment.empty())
                mComment += "\n";
            mInAnnotationParagraph = true;
        }
    }

    // table:visibility: "collapse" (hidden) or "filter" (filtered out), both hidden rows to the application.
    static bool Hidden(const XmlElement& anElement)
    {
        const std::string visibility = Attribute(anElement, "visibility");
        return visibility == "collapse" || visibility == "filter";
    }

    void Cell(const XmlElement& anElement)
    {
        const std::uint64_t columnSpan = Count(anElement, "number-columns-spanned");
        const std::uint64_t rowSpan = Count(anElement, "number-rows-spanned");
        // Comes before the test for a value, since a merged area may be empty. The bounds are
        // inclusive and clipped to the grid: a cell at row 2, column 1 spanning three columns
        // gives row 2, columns 1 to 3.
        if ((columnSpan > 1 || rowSpan > 1) && mRow < kMaxRows && mColumn < kMaxColumns)
            Sheet().mergedAreas.push_back(CellArea{
                static_cast<std::uint32_t>(mRow), static_cast<std::uint32_t>(mColumn),
                static_cast<std::uint32_t>(std::min<std::uint64_t>(mRow + rowSpan - 1, kMaxRows - 1)),
                static_cast<std::uint32_t>(std::min<std::uint64_t>(mColumn + columnSpan - 1, kMaxColumns - 1))});
        const std::string type = Attribute(anElement, "value-type");
        if (type.empty())
            return; // an empty cell: its format stays with nothing
        std::string style = Attribute(anElement, "style-name");
        // A cell's own style replaces the column's default entirely; the two are not merged.
        const bool ownStyle = !style.empty();
        if (!ownStyle)
            style = ColumnStyle(mColumn);
        const std::string code = CodeOfStyle(style);
        const bool wraps = mStyles.wrappingStyles.contains(style);
        std::optional<OdsTextStyle> textStyle = mStyles.TextStyleOf(style);
        // A column's style setting nothing leaves its cells in the default format already.
        if (!ownStyle && textStyle == OdsTextStyle{})
            textStyle.reset();
        // Stays unset for dates, texts and booleans, for which only the formatting is recorded.
        std::optional<double> number;
        if (type == "time") {
            number = TimeOf(Attribute(anElement, "time-value"));
        } else if (type == "float" || type == "percentage" || type == "currency") {
            number = NumberOfText(Attribute(anElement, "value"));
        }
        // Expands both repeats: a cell repeated 3 times in a row repeated twice fills 6 addresses.
        for (std::uint64_t row = mRow; row < mRow + mRowRepeat && row < kMaxRows; ++row)
            for (std::uint64_t column = mColumn; column < mColumn + mCellRepeat && column < kMaxColumns; ++column) {
                // Counts addresses, whether or not anything is stored for them. Once the limit is
                // reached, later cells lose their formats and numbers, but merged areas, comments
                // and row and column settings are still read.
                if (mRecorded >= kMaxRecordedCells)
                    return;
                const CellAddress cell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)};
                if (!code.empty())
                    Sheet().numberFormats[cell] = code;
                if (wraps)
                    Sheet().wrappedCells.insert(cell);
                if (textStyle)
                    Sheet().textStyles[cell] = *textStyle;
                if (number)
                    Sheet().numbers[cell] = *number;
                ++mRecorded;
            }
    }

    void End(std::string_view aName)
    {
        if (mDepth == 0)
            return;
        if (aName == "table" || aName == "shapes") {
            // Undoes the step made in Start for both names, so the two lists of names must stay
            // alike; back at 0 the sheet is complete.
            --mDepth;
        } else if (mDepth > 1) {
            return;
        } else if (aName == "p" && mInAnnotationParagraph) {
            mInAnnotationParagraph = false;
        } else if (aName == "creator" && mInAnnotationCreator) {
            mInAnnotationCreator = false;
        } else if (aName == "annotation") {
            mInAnnotation = false;
            // In a repeated cell the comment goes to the first address only.
            if (mRow < kMaxRows && mColumn < kMaxColumns)
                Sheet().comments[CellAddress{static_cast<std::uint32_t>(mRow), static_cast<std::uint32_t>(mColumn)}] =
                    CellComment{mComment, mCommentAuthor};
        } else if (aName == "table-cell" || aName == "covered-table-cell") {
            mColumn += mCellRepeat;
        } else if (aName == "table-row") {
            mRow += mRowRepeat;
        }
    }

    struct ColumnStyleRun {
        std::uint64_t first;
        std::uint64_t count;
        std::string style;
    };

    const StyleReader& mStyles;
    std::vector<OdsSheetParts>& mSheets;
    // 0 outside any table, 1 among a sheet's own rows, more inside drawings and nested tables.
    int mDepth = 0;
    std::uint64_t mRow = 0;
    std::uint64_t mColumn = 0;
    std::uint64_t mRowRepeat = 1;
    std::uint64_t mCellRepeat = 1;
    std::vector<ColumnStyleRun> mColumnStyles;
    std::uint64_t mColumnsDeclared = 0;
    bool mInAnnotation = false;
    bool mInAnnotationParagraph = false;
    bool mInAnnotationCreator = false;
    std::string mComment;
    std::string mCommentAuthor;
    std::size_t mRecorded = 0;
};

} // namespace

std::vector<OdsSheetParts> ReadOdsParts(const orcus::zip_archive& anArchive)
{
    StyleReader styles;
    if (const auto part = ReadPart(anArchive, "styles.xml"))
        styles.Read(*part);
    // Without this part there are no sheets to describe and the result is empty; a missing
    // styles.xml is tolerated.
    const std::optional<std::string> content = ReadPart(anArchive, "content.xml");
    std::vector<OdsSheetParts> sheets;
    if (!content)
        return sheets;
    // Comes after styles.xml so that the content's own styles win where names clash.
    styles.Read(*content);
    TableReader(styles, sheets).Read(*content);
    return sheets;
}

} // namespace wbs::xlsx
