/*
 * Streams the shared string table into one archive entry, in the order IndexOf handed out the
 * indexes, so it belongs after the last cell has asked for its own.
 */
#include "Server/Xlsx/SharedStrings.h"

#include "Server/Xlsx/XmlText.h"

#include <string>

namespace wbs::xlsx {

void SharedStrings::Write(ZipWriter& anArchive, std::string_view aName) const
{
    anArchive.BeginEntry(aName);
    anArchive.Append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"");
    // Uses, not texts: three cells showing two different texts give count 3 and uniqueCount 2.
    anArchive.Append(std::to_string(mUses));
    anArchive.Append("\" uniqueCount=\"");
    anArchive.Append(std::to_string(mOrder.size()));
    anArchive.Append("\">");
    for (const TextId text : mOrder) {
        const std::string_view shown = mPool.Text(text);
        anArchive.Append(NeedsPreservedSpace(shown) ? "<si><t xml:space=\"preserve\">" : "<si><t>");
        AppendXmlText(anArchive, shown);
        anArchive.Append("</t></si>");
    }
    anArchive.Append("</sst>");
    anArchive.EndEntry();
}

} // namespace wbs::xlsx
