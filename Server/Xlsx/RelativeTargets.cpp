/*
 * Looks through the relationship entries for targets that start at the package root and rewrites
 * them as seen from the folder of the part each entry speaks for. Only entries in which a target
 * was replaced are returned, so an empty map tells the caller that the package can be used as it
 * is.
 */
#include "Server/Xlsx/RelativeTargets.h"


#include <string_view>
#include <vector>

namespace wbs::xlsx {
namespace {

// Empty pieces are skipped, so leading and doubled slashes do not count: "/xl//a.xml" gives "xl"
// and "a.xml". The views point into aPath, which has to outlive them.
std::vector<std::string_view> Segments(std::string_view aPath)
{
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start < aPath.size()) {
        const std::size_t slash = std::min(aPath.find('/', start), aPath.size());
        if (slash > start)
            segments.push_back(aPath.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}

// aTarget (from the package root) as seen from the folder aFolder ("xl/").
std::string RelativeTo(std::string_view aFolder, std::string_view aTarget)
{
    const std::vector<std::string_view> from = Segments(aFolder);
    const std::vector<std::string_view> to = Segments(aTarget);
    // The target's last segment is its file name and never counts as a shared folder. From
    // "xl/worksheets/" to "/xl/drawings/d.xml" one folder is common, one is climbed, and the
    // result is "../drawings/d.xml".
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    std::string relative;
    for (std::size_t up = common; up < from.size(); ++up)
        relative += "../";
    for (std::size_t down = common; down < to.size(); ++down)
        relative += std::string(to[down]) + (down + 1 < to.size() ? "/" : "");
    return relative;
}

// "xl/_rels/workbook.xml.rels" speaks for the part "xl/workbook.xml", whose folder is "xl/".
std::string SourceFolder(std::string_view aRelsName)
{
    const auto rels = aRelsName.rfind("_rels/");
    return rels == std::string_view::npos ? std::string() : std::string(aRelsName.substr(0, rels));
}

} // namespace

std::map<std::string, std::string> RelativeTargets(PackageEntries& aPackage)
{
    std::map<std::string, std::string> changed;
    for (const ZipEntry& entry : aPackage.Entries()) {
        const std::string& name = entry.name;
        if (!name.ends_with(".rels"))
            continue;
        std::optional<std::string> part = aPackage.Read(name);
        if (!part)
            continue;
        std::string text = std::move(*part);
        bool rewritten = false;
        constexpr std::string_view attribute = "Target=\"/";
        for (std::size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at)) {
            // The searched text ends in the slash, so one less than its length lands on that
            // slash, the value's first character.
            const std::size_t valueStart = at + attribute.size() - 1;
            const std::size_t valueEnd = text.find('"', valueStart);
            if (valueEnd == std::string::npos)
                break;
            const std::string relative =
                RelativeTo(SourceFolder(name), std::string_view(text).substr(valueStart, valueEnd - valueStart));
            text.replace(valueStart, valueEnd - valueStart, relative);
            rewritten = true;
            // The new value may differ in length, so the search goes on from its end in the
            // changed text.
            at = valueStart + relative.size();
        }
        if (rewritten)
            changed.emplace(name, std::move(text));
    }
    return changed;
}

} // namespace wbs::xlsx
