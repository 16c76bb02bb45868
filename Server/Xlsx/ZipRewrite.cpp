#include "Server/Xlsx/ZipRewrite.h"

#include "Server/Xlsx/ZipDirectory.h"
#include "Server/Xlsx/ZipWriter.h"

namespace wbs::xlsx {

std::string RewriteZip(std::string_view anArchive, const std::map<std::string, std::string>& aReplacements)
{
    ZipWriter writer(1); // nothing is deflated here
    for (const ZipEntry& entry : ReadZipDirectory(anArchive)) {
        const auto replacement = aReplacements.find(entry.name);
        if (replacement == aReplacements.end())
            writer.Copy(anArchive, entry);
        else
            writer.AddStored(entry.name, replacement->second);
    }
    return writer.Finish();
}

} // namespace wbs::xlsx
