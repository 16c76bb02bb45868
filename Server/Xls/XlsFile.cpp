// Saving and loading .xls files: the byte form comes from WriteXls/ReadXls; this part adds the
// file system and names the file in every message.

#include "Server/Xls/XlsFile.h"

#include "Platform/Rtl/Exception.h"
#include "Platform/Rtl/SafeFile.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <system_error>

namespace wbs {
namespace {

std::string DisplayName(const std::filesystem::path& aPath, std::string_view aDisplayName) {
    return aDisplayName.empty() ? aPath.string() : std::string(aDisplayName);
}

std::string LowerFirst(std::string aText) {
    if (!aText.empty()) aText[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(aText[0])));
    return aText;
}

// The reason part of the atomic writer's "Unable to create file "<path>": <reason>".
std::string ReasonOf(const std::string& aMessage) {
    const std::size_t separator = aMessage.rfind("\": ");
    return LowerFirst(separator == std::string::npos ? aMessage : aMessage.substr(separator + 3));
}

// A reason for a path that cannot be written, found before trying, in the user's terms.
std::string FolderProblem(const std::filesystem::path& aPath) {
    std::error_code error;
    const std::filesystem::path folder = aPath.parent_path().empty() ? std::filesystem::path(".") : aPath.parent_path();
    const auto status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) return "the folder does not exist";
    if (!error && status.type() != std::filesystem::file_type::directory) return "its folder is a file, not a folder";
    if (std::filesystem::is_directory(aPath, error)) return "a folder of that name exists";
    return {};
}

} // namespace

void SaveXlsFile(const std::filesystem::path& aPath, const WorkbookData& aWorkbook, std::string_view aDisplayName) {
    const std::string name = DisplayName(aPath, aDisplayName);
    std::string bytes;
    try {
        bytes = WriteXls(aWorkbook);
    } catch (const FileError& e) {
        throw FileError("Cannot save \"" + name + "\": " + e.what());
    }
    if (const std::string problem = FolderProblem(aPath); !problem.empty())
        throw FileError("Cannot save \"" + name + "\": " + problem);
    try {
        WriteFileAtomically(aPath, bytes);
    } catch (const EFCreateError& e) {
        throw FileError("Cannot save \"" + name + "\": " + ReasonOf(e.Message()));
    }
}

WorkbookData LoadXlsFile(const std::filesystem::path& aPath, std::string_view aDisplayName) {
    const std::string name = DisplayName(aPath, aDisplayName);
    std::error_code error;
    if (!std::filesystem::exists(aPath, error)) throw FileError("Cannot open \"" + name + "\": the file does not exist");
    if (std::filesystem::is_directory(aPath, error)) throw FileError("Cannot open \"" + name + "\": it is a folder, not a file");
    std::string content;
    // Read whole and unbuffered: the file goes straight into the string.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(aPath.c_str(), "rb"), &std::fclose);
    const auto size = std::filesystem::file_size(aPath, error);
    if (!file || error) throw FileError("Cannot open \"" + name + "\": the file cannot be read");
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    content.resize(static_cast<std::size_t>(size));
    if (std::fread(content.data(), 1, content.size(), file.get()) != content.size())
        throw FileError("Cannot open \"" + name + "\": the file cannot be read");
    try {
        return ReadXls(content);
    } catch (const FileError& e) {
        throw FileError("Cannot open \"" + name + "\": " + e.what());
    }
}

} // namespace wbs
