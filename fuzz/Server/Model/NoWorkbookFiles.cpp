// The file layer as the value fuzzer sees it: every save and load is refused, so fuzz inputs that
// reach SaveAs or Open exercise the refusal paths without touching the disk.

#include "Server/Model/WorkbookFormats.h"
#include "Server/Xls/XlsFile.h"

namespace wbs {

void SaveXlsFile(const std::filesystem::path&, const WorkbookData&, std::string_view aDisplayName)
{
    throw FileError("Cannot save \"" + std::string(aDisplayName) + "\": the fuzz build writes no files.");
}

WorkbookData LoadXlsFile(const std::filesystem::path&, std::string_view aDisplayName)
{
    throw FileError("Cannot open \"" + std::string(aDisplayName) + "\": the fuzz build reads no files.");
}

std::string EncodeWorkbook(const WorkbookData&, FileKind, const TextSheet&)
{
    throw FileError("the fuzz build writes no files");
}

WorkbookData DecodeWorkbook(std::string_view, FileKind, std::string_view)
{
    throw FileError("the fuzz build reads no files");
}

FileKind DetectKind(std::string_view, std::string_view) { return FileKind::Xls; }

} // namespace wbs
