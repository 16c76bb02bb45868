// Saving and loading .xls files: the byte form comes from WriteXls/ReadXls; this part adds the
// file system and names the file in every message.

#include "Server/Xls/XlsFile.h"

#include "Platform/Rtl/SafeFile.h"

#include <cctype>
#include <system_error>

namespace wbs {
namespace {

std::string DisplayName(const std::filesystem::path& aPath, std::string_view aDisplayName)
{
    return aDisplayName.empty() ? aPath.string() : std::string(aDisplayName);
}

// The text goes after a colon in the middle of a message, so "Permission denied" becomes
// "permission denied". The cast to unsigned char matters because std::tolower is undefined for
// negative values, which a plain char can hold.
std::string LowerFirst(std::string aText)
{
    if (!aText.empty())
        aText[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(aText[0])));
    return aText;
}

} // namespace

void SaveXlsFile(const std::filesystem::path& aPath, const WorkbookData& aWorkbook, std::string_view aDisplayName)
{
    const std::string name = DisplayName(aPath, aDisplayName);
    std::string bytes;
    // The bytes are complete before the file system is touched, so a workbook that WriteXls
    // refuses leaves an existing file at aPath as it was. This error carries no system code,
    // unlike the one for a failed write.
    try {
        bytes = WriteXls(aWorkbook);
    } catch (const FileError& e) {
        throw FileError("Cannot save \"" + name + "\": " + e.what());
    }
    if (const std::error_code error = quillmark::rtl::WriteFileSafely(aPath, bytes))
        throw FileError(error, "Cannot save \"" + name + "\": " + LowerFirst(error.message()));
}

WorkbookData LoadXlsFile(const std::filesystem::path& aPath, std::string_view aDisplayName)
{
    const std::string name = DisplayName(aPath, aDisplayName);
    std::string content;
    if (const std::error_code error = quillmark::rtl::ReadRegularFile(aPath, content, kMaxXlsFileSize)) {
        std::string reason = LowerFirst(error.message());
        // Comparing with std::errc matches by meaning, so a platform's own code for the same
        // condition gets this wording too.
        if (error == std::errc::no_such_file_or_directory)
            reason = "the file does not exist";
        else if (error == std::errc::is_a_directory)
            reason = "it is a folder, not a file";
        throw FileError(error, "Cannot open \"" + name + "\": " + reason);
    }
    try {
        return ReadXls(content);
    } catch (const FileError& e) {
        throw FileError("Cannot open \"" + name + "\": " + e.what());
    }
}

} // namespace wbs
