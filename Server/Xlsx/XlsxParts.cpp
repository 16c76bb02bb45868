/*
 * Gathers from an .xlsx package's XML the workbook's flags, hidden names and sheets, each sheet's
 * comments, inline texts, errors, rows, columns and numbers, and the kinds of content that are
 * dropped. ReadXlsxParts walks the workbook part, finds each sheet's part through the
 * relationships and then runs SheetParts on them in workbook order. Each sheet element adds one
 * entry to each per-sheet list, so one index means the same sheet in all of them. The XML readers
 * are small state machines: WalkXml calls back at an element's start, its end and for text, and
 * the callbacks share local variables.
 */
#include "Server/Xlsx/XlsxParts.h"

#include "Server/Workbook/CellInput.h"
#include "Server/Workbook/CellReference.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/XmlElements.h"
#include "Server/Xlsx/XmlText.h"

#include <charconv>
#include <vector>

namespace wbs::xlsx {
namespace {

// A missing part reads as an empty string, so callers cannot tell it from an empty one.
std::string Part(PackageEntries& aPackage, std::string_view aName)
{
    return aPackage.Read(aName).value_or(std::string());
}

// A relationship's target as an entry name: relative to the folder of the part that names it.
std::string Resolved(std::string_view aFolder, std::string_view aTarget)
{
    std::vector<std::string> parts;
    // A leading slash means the target starts at the package's root and the folder is left out.
    const std::string path =
        aTarget.starts_with('/') ? std::string(aTarget.substr(1)) : std::string(aFolder) + std::string(aTarget);
    std::size_t start = 0;
    // The end itself is included: a path ending in a slash gives one last empty piece, which is
    // dropped below. After the last piece start is size + 1 and the loop ends.
    while (start <= path.size()) {
        // The min turns npos, when no slash is left, into the end of the path.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        // From xl/worksheets/, "../comments1.xml" gives xl/comments1.xml. A ".." above the root is
        // ignored.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

// Keeps the trailing slash, so a name can be appended directly; an entry at the root gives an
// empty string.
std::string FolderOf(std::string_view anEntry)
{
    const auto slash = anEntry.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(anEntry.substr(0, slash + 1));
}

// The rels part beside a part: xl/worksheets/_rels/sheet1.xml.rels for xl/worksheets/sheet1.xml.
std::string RelsOf(std::string_view anEntry)
{
    return FolderOf(anEntry) + "_rels/" + std::string(anEntry.substr(FolderOf(anEntry).size())) + ".rels";
}

struct Relationship {
    std::string type; // the last word of the type URI: "worksheet", "comments"
    // Already resolved to an entry name, so it can be passed to Part as it is.
    std::string target;
};

// Keyed by Id, the name by which elements of the part refer to a relationship. A part without a
// rels part has none, an element lacking one of the three attributes is skipped, and of two with
// the same Id the later one stays.
std::map<std::string, Relationship> Relationships(PackageEntries& aPackage, std::string_view aPart)
{
    std::map<std::string, Relationship> relationships;
    const std::string rels = Part(aPackage, RelsOf(aPart));
    if (rels.empty())
        return relationships;
    WalkXml(rels, {[&](const XmlElement& anElement) {
                       if (anElement.name != "Relationship")
                           return;
                       const auto id = anElement.attributes.find("Id");
                       const auto type = anElement.attributes.find("Type");
                       const auto target = anElement.attributes.find("Target");
                       if (id == anElement.attributes.end() || type == anElement.attributes.end() ||
                           target == anElement.attributes.end())
                           return;
                       // Only the word after the last slash is kept, so a type is recognised
                       // whichever namespace its URI begins with.
                       const auto slash = type->second.rfind('/');
                       relationships[id->second] =
                           Relationship{slash == std::string::npos ? type->second : type->second.substr(slash + 1),
                                        Resolved(FolderOf(aPart), target->second)};
                   },
                   {},
                   {}});
    return relationships;
}

// The comments part: the authors' list, then each comment naming its cell and its author by place.
std::map<CellAddress, CellComment> Comments(PackageEntries& aPackage, const std::string& aPart)
{
    std::map<CellAddress, CellComment> comments;
    std::vector<std::string> authors;
    // Empty outside a comment and for a comment whose reference cannot be read; its text is then
    // ignored and nothing is stored.
    std::optional<CellAddress> cell;
    std::optional<std::size_t> authorId;
    bool inText = false;
    bool inAuthor = false;
    std::string text;
    WalkXml(Part(aPackage, aPart),
            {[&](const XmlElement& anElement) {
                 if (anElement.name == "comment") {
                     const auto ref = anElement.attributes.find("ref");
                     const auto area = ref == anElement.attributes.end() ? std::nullopt : ParseA1Area(ref->second);
                     cell = area ? std::optional(area->TopLeft()) : std::nullopt;
                     const auto author = anElement.attributes.find("authorId");
                     // Cleared first, so a comment without a readable authorId does not take the
                     // one before it.
                     authorId.reset();
                     std::size_t id = 0;
                     if (author != anElement.attributes.end() &&
                         std::from_chars(author->second.data(), author->second.data() + author->second.size(), id).ec ==
                             std::errc{})
                         authorId = id;
                     // Cleared per comment and not per t element, so the text of several formatted
                     // runs is joined.
                     text.clear();
                 } else if (anElement.name == "t") {
                     inText = true;
                 } else if (anElement.name == "author") {
                     inAuthor = true;
                     // Added at the element's start, so an author without text still holds a
                     // place; comments count authors by position from 0.
                     authors.emplace_back();
                 }
             },
             [&](std::string_view aName) {
                 if (aName == "t") {
                     inText = false;
                 } else if (aName == "author") {
                     inAuthor = false;
                 } else if (aName == "comment" && cell) {
                     // With two authors, an authorId of 2 is out of range and the comment gets an
                     // empty author.
                     const bool named = authorId && *authorId < authors.size();
                     comments[*cell] = CellComment{text, named ? authors[*authorId] : std::string()};
                     cell.reset();
                 }
             },
             [&](std::string_view aText) {
                 if (inText && cell)
                     text.append(aText);
                 else if (inAuthor && !authors.empty())
                     authors.back().append(aText);
             }});
    return comments;
}

// Cells of type inlineStr (<c r="B1" t="inlineStr"><is><t>text</t></is></c>, runs joined) and of
// type e (<c r="B2" t="e"><f>1/0</f><v>#DIV/0!</v></c>: an error value or cached result).
void CellExtras(std::string_view aSheet, std::map<CellAddress, std::string>& aTexts,
                std::map<CellAddress, CellError>& anErrors)
{
    // Set only inside a cell of one of the two types that has a readable reference. The other
    // callbacks test it, so other cells pass through without leaving anything.
    std::optional<CellAddress> cell;
    std::string cellType;
    bool inText = false;
    std::string text;
    WalkXml(aSheet, {[&](const XmlElement& anElement) {
                         if (anElement.name == "c") {
                             const auto typeAttribute = anElement.attributes.find("t");
                             const auto ref = anElement.attributes.find("r");
                             cell.reset();
                             cellType =
                                 typeAttribute == anElement.attributes.end() ? std::string() : typeAttribute->second;
                             if ((cellType == "inlineStr" || cellType == "e") && ref != anElement.attributes.end())
                                 if (const auto area = ParseA1Area(ref->second))
                                     cell = area->TopLeft();
                             // Also cleared at cells of other types, so no text is carried from
                             // one cell to the next.
                             text.clear();
                         } else if (cell && ((cellType == "inlineStr" && anElement.name == "t") ||
                                             (cellType == "e" && anElement.name == "v"))) {
                             // Which element holds the text depends on the type: t for an inline
                             // string, v for an error. The formula in an error cell's f element is
                             // therefore not collected.
                             inText = true;
                         }
                     },
                     [&](std::string_view aName) {
                         if (aName == "t" || aName == "v") {
                             inText = false;
                         } else if (aName == "c" && cell) {
                             // An inline cell gets an entry even when its text is empty.
                             if (cellType == "inlineStr") {
                                 std::string decoded;
                                 aTexts[*cell] = std::string(DecodedXmlText(text, decoded));
                             } else {
                                 // Text that is not a known error literal becomes CellError::NA,
                                 // so the cell stays an error.
                                 anErrors[*cell] = ParseErrorLiteral(text).value_or(CellError::NA);
                             }
                             cell.reset();
                         }
                     },
                     [&](std::string_view aText) {
                         if (inText)
                             text.append(aText);
                     }});
}

// The comments shown all the time, from the sheet's legacy drawing: a note's shape holds
// <x:ClientData ObjectType="Note"> with <x:Visible/>, <x:Row> and <x:Column>. The drawing is not
// always well-formed XML (older writers leave tags open): then every comment stays hidden.
void MarkShownComments(PackageEntries& aPackage, const std::string& aPart,
                       std::map<CellAddress, CellComment>& aComments)
{
    bool inNote = false;
    bool shown = false;
    // Names the element whose text is being read, or is empty. It views only string literals, so
    // it cannot dangle.
    std::string_view field;
    std::string row;
    std::string column;
    // Collected first and applied after the walk, so a drawing that fails halfway marks no comment
    // at all.
    std::vector<CellAddress> shownCells;
    try {
        WalkXml(Part(aPackage, aPart),
                {[&](const XmlElement& anElement) {
                     if (anElement.name == "ClientData") {
                         const auto type = anElement.attributes.find("ObjectType");
                         inNote = type != anElement.attributes.end() && type->second == "Note";
                         // The state starts afresh with each ClientData, so one shape's position
                         // or visibility does not reach the next.
                         shown = false;
                         row.clear();
                         column.clear();
                     } else if (inNote) {
                         // Visible may come before or after the position, so it is remembered
                         // until the ClientData element ends.
                         shown = shown || anElement.name == "Visible";
                         field = anElement.name == "Row" ? "row" : anElement.name == "Column" ? "column" : "";
                     }
                 },
                 [&](std::string_view aName) {
                     // The end of an element stops the collecting, which keeps the white space
                     // between elements out of the numbers.
                     field = {};
                     if (aName != "ClientData" || !inNote)
                         return;
                     inNote = false;
                     CellAddress cell;
                     // The drawing counts rows and columns from 0 and the numbers are taken
                     // unchanged: Row 1 with Column 2 is cell C2. A note that is not shown or has
                     // an unreadable position is left out.
                     if (!shown || std::from_chars(row.data(), row.data() + row.size(), cell.row).ec != std::errc{} ||
                         std::from_chars(column.data(), column.data() + column.size(), cell.column).ec != std::errc{})
                         return;
                     shownCells.push_back(cell);
                 },
                 [&](std::string_view aText) {
                     if (field == "row")
                         row.append(aText);
                     else if (field == "column")
                         column.append(aText);
                 }});
    } catch (const PackageError&) {
        return;
    }
    // A shape at a cell without a comment is ignored rather than creating an empty comment there.
    for (const CellAddress& cell : shownCells)
        if (const auto comment = aComments.find(cell); comment != aComments.end())
            comment->second.visible = true;
}

// Appends one entry to each per-sheet list whatever it finds, even for an empty part name. An
// early return before the last push would shift the entries of all later sheets.
void SheetParts(PackageEntries& aPackage, const std::string& aSheetPart, XlsxParts& aParts)
{
    std::map<CellAddress, CellComment> comments;
    std::string drawing;
    // The map runs in order of the relationship ids, not of their types, so the drawing may come
    // before the comments. Both are therefore only noted here and brought together after the loop.
    for (const auto& [id, relationship] : Relationships(aPackage, aSheetPart)) {
        if (relationship.type == "comments")
            comments = Comments(aPackage, relationship.target);
        else if (relationship.type == "vmlDrawing")
            drawing = relationship.target;
        else if (relationship.type == "pivotTable")
            aParts.dropped.Add(DroppedKind::PivotTables);
    }
    if (!comments.empty() && !drawing.empty())
        MarkShownComments(aPackage, drawing, comments);
    aParts.comments.push_back(std::move(comments));
    const std::string sheet = Part(aPackage, aSheetPart);
    // One scan yields the rows, columns and numbers and tells whether the sheet has anything for
    // the second, fuller walk.
    SheetScan scan = ScanSheetPart(sheet);
    // Data validation has no part of its own: it is an element of the sheet.
    if (scan.dataValidation)
        aParts.dropped.Add(DroppedKind::DataValidation);
    if (scan.conditionalFormats)
        aParts.dropped.Add(DroppedKind::ConditionalFormats);
    // Added before the condition, so a sheet without such cells still has its empty maps at the
    // right index.
    aParts.inlineTexts.emplace_back();
    aParts.errors.emplace_back();
    if (scan.inlineOrErrorCells)
        CellExtras(sheet, aParts.inlineTexts.back(), aParts.errors.back());
    // Moved out last, after the scan's flags have been read.
    aParts.rowsAndColumns.push_back(std::move(scan.rowsAndColumns));
    aParts.numbers.push_back(std::move(scan.numbers));
}

} // namespace

XlsxParts ReadXlsxParts(PackageEntries& aPackage)
{
    XlsxParts parts;
    const std::string workbookPart = "xl/workbook.xml";
    const auto relationships = Relationships(aPackage, workbookPart);
    // Filled during the walk and read after it, in the order of the workbook's sheet elements.
    std::vector<std::string> sheetParts;
    // Without a workbook part liborcus finds no sheet and the package is refused: nothing to read.
    const std::string workbook = Part(aPackage, workbookPart);
    if (workbook.empty())
        return parts;
    WalkXml(workbook,
            {[&](const XmlElement& anElement) {
                 if (anElement.name == "workbookPr") {
                     const auto date1904 = anElement.attributes.find("date1904");
                     // XML allows both "1" and "true" for a true boolean; a missing attribute
                     // means false. The same test serves fullCalcOnLoad and hidden below.
                     parts.date1904 = date1904 != anElement.attributes.end() &&
                                      (date1904->second == "1" || date1904->second == "true");
                 }
                 if (anElement.name == "calcPr") {
                     const auto full = anElement.attributes.find("fullCalcOnLoad");
                     parts.calculateOnLoad =
                         full != anElement.attributes.end() && (full->second == "1" || full->second == "true");
                 }
                 if (anElement.name == "definedName") {
                     const auto hidden = anElement.attributes.find("hidden");
                     const auto name = anElement.attributes.find("name");
                     // Only hidden names are recorded; a name without the attribute is a visible
                     // one.
                     if (hidden == anElement.attributes.end() || name == anElement.attributes.end() ||
                         (hidden->second != "1" && hidden->second != "true"))
                         return;
                     const auto local = anElement.attributes.find("localSheetId");
                     // localSheetId is the sheet's position in the workbook, counted from 0. When
                     // it is missing or unreadable the name is recorded without a sheet, as one of
                     // the whole workbook.
                     std::uint32_t sheet = 0;
                     const bool scoped =
                         local != anElement.attributes.end() &&
                         std::from_chars(local->second.data(), local->second.data() + local->second.size(), sheet).ec ==
                             std::errc{};
                     parts.hiddenNames.emplace_back(name->second, scoped ? std::optional(sheet) : std::nullopt);
                     return;
                 }
                 if (anElement.name != "sheet")
                     return;
                 const auto state = anElement.attributes.find("state");
                 // States other than "visible", such as "hidden" and "veryHidden", count as
                 // hidden; without the attribute the sheet is visible.
                 parts.hidden.push_back(state != anElement.attributes.end() && state->second != "visible");
                 // The file writes this attribute as r:id; it is looked up here without the
                 // prefix. It is not the sheetId attribute, which names no relationship.
                 const auto id = anElement.attributes.find("id");
                 const auto relationship =
                     id == anElement.attributes.end() ? relationships.end() : relationships.find(id->second);
                 // A sheet whose relationship is not found still gets a place, with an empty name,
                 // so that sheetParts keeps step with parts.hidden.
                 sheetParts.push_back(relationship == relationships.end() ? std::string()
                                                                          : relationship->second.target);
             },
             {},
             {}});
    for (const std::string& sheetPart : sheetParts)
        SheetParts(aPackage, sheetPart, parts);
    // These kinds are recognised by their entry names alone, whether or not a sheet refers to
    // them. The pivot caches count as pivot tables, and the chart sheets as charts.
    for (const ZipEntry& entry : aPackage.Entries()) {
        const std::string_view name = entry.name;
        if (name.starts_with("xl/charts/") || name.starts_with("xl/chartsheets/"))
            parts.dropped.Add(DroppedKind::Charts);
        else if (name.starts_with("xl/pivotTables/") || name.starts_with("xl/pivotCache/"))
            parts.dropped.Add(DroppedKind::PivotTables);
        else if (name.starts_with("xl/media/"))
            parts.dropped.Add(DroppedKind::Images);
        else if (name == "xl/vbaProject.bin")
            parts.dropped.Add(DroppedKind::Macros);
    }
    return parts;
}

} // namespace wbs::xlsx
