/*
 * Finds the styles part through the workbook's relationships and walks it once, building two lists
 * that are matched to fonts and cell formats by position alone. A font or xf tag adds a default
 * entry, and a u or alignment tag inside it then alters the last entry. The name of the enclosing
 * list is the state carried between tags, so the same element names elsewhere in the part do not
 * shift the positions.
 */
#include "Server/Xlsx/StyleExtras.h"

#include "Server/Xlsx/XmlElements.h"

#include <optional>
#include <string>

namespace wbs::xlsx {
namespace {

// A missing attribute counts as false, as does any spelling but "1" and "true".
bool IsTrue(const XmlElement& anElement, const char* anAttribute)
{
    const auto value = anElement.attributes.find(anAttribute);
    return value != anElement.attributes.end() && (value->second == "1" || value->second == "true");
}

// The styles part the workbook names (by then relative to xl/, RelativeTargets), else the usual one.
std::string StylesPart(PackageEntries& aPackage)
{
    std::string part = "xl/styles.xml";
    const std::string rels = aPackage.Read("xl/_rels/workbook.xml.rels").value_or(std::string());
    if (rels.empty())
        return part;
    // If several relationships match, the last one wins; if none does, the usual path stays.
    WalkXml(rels, {[&](const XmlElement& anElement) {
                       const auto type = anElement.attributes.find("Type");
                       const auto target = anElement.attributes.find("Target");
                       if (anElement.name != "Relationship" || type == anElement.attributes.end() ||
                           target == anElement.attributes.end() || !type->second.ends_with("/styles"))
                           return;
                       // A leading slash means a path from the package root, and entry names carry
                       // no such slash: "/xl/styles.xml" and "styles.xml" both give
                       // "xl/styles.xml".
                       part = target->second.starts_with('/') ? target->second.substr(1) : "xl/" + target->second;
                   },
                   {},
                   {}});
    return part;
}

} // namespace

StyleExtras ReadStyleExtras(PackageEntries& aPackage)
{
    StyleExtras extras;
    const std::optional<std::string> styles = aPackage.Read(StylesPart(aPackage));
    if (!styles)
        return extras;
    std::string_view list; // "fonts" or "cellXfs" while inside one
    WalkXml(*styles,
            {[&](const XmlElement& anElement) {
                 if (anElement.name == "fonts" || anElement.name == "cellXfs") {
                     list = anElement.name == "fonts" ? "fonts" : "cellXfs";
                 } else if (list == "fonts" && anElement.name == "font") {
                     // A font without a u element needs its entry too, or the fonts after it would
                     // be matched one place too early.
                     extras.singleUnderlines.push_back(false);
                 } else if (list == "fonts" && anElement.name == "u" && !extras.singleUnderlines.empty()) {
                     const auto value = anElement.attributes.find("val");
                     // A u without val, or with "single", gives true; "double" gives false.
                     extras.singleUnderlines.back() = value == anElement.attributes.end() || value->second == "single";
                 } else if (list == "cellXfs" && anElement.name == "xf") {
                     // Added even when no alignment follows, for the same reason as with fonts.
                     extras.cellFormats.emplace_back();
                 } else if (list == "cellXfs" && anElement.name == "alignment" && !extras.cellFormats.empty()) {
                     const auto horizontal = anElement.attributes.find("horizontal");
                     const std::string none;
                     const std::string& value = horizontal == anElement.attributes.end() ? none : horizontal->second;
                     XfAlignment& alignment = extras.cellFormats.back();
                     alignment.wrapText = IsTrue(anElement, "wrapText");
                     alignment.fill = value == "fill";
                     alignment.centerAcrossSelection = value == "centerContinuous";
                 }
             },
             [&](std::string_view aName) {
                 // Closing a font or xf inside the list leaves the state alone; only the list's
                 // own end clears it.
                 if (aName == list)
                     list = {};
             },
             {}});
    return extras;
}

} // namespace wbs::xlsx
