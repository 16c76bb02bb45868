#include "Server/Model/WorkbookStorage.h"

#include "Platform/Rtl/FileNames.h"
#include "Server/Com/InvokeError.h"

#include "Server/Xls/XlsFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace wbs {
namespace {

using com::Refusal;

std::string UserName()
{
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0')
        return user;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    return "User";
}

std::string Quoted(std::string_view aName)
{
    return "\"" + std::string(aName) + "\"";
}

std::filesystem::path LocalPath(std::string_view aWindowsName)
{
    if (aWindowsName.empty())
        throw Refusal("The file name is empty.");
    try {
        return quillmark::rtl::MapFileName(aWindowsName);
    } catch (const std::exception& error) {
        throw Refusal("Cannot use the file name " + Quoted(aWindowsName) + ": " + error.what());
    }
}

} // namespace

std::string DefaultFilePath()
{
    return "C:\\Users\\" + UserName() + "\\Documents";
}

std::string FileNamePart(std::string_view aWindowsName)
{
    const auto slash = aWindowsName.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? aWindowsName : aWindowsName.substr(slash + 1));
}

std::string FolderPart(std::string_view aWindowsName)
{
    const auto slash = aWindowsName.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(aWindowsName.substr(0, slash));
}

std::string StemOf(std::string_view aFileName)
{
    const auto dot = aFileName.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? aFileName : aFileName.substr(0, dot));
}

std::string JoinWindowsPath(std::string_view aFolder, std::string_view aFileName)
{
    std::string path(aFolder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path.push_back('\\');
    return path + std::string(aFileName);
}

void SaveWorkbookFile(std::string_view aWindowsName, const WorkbookData& aWorkbook, bool aCreateFolder)
{
    const std::filesystem::path path = LocalPath(aWindowsName);
    std::error_code error;
    if (aCreateFolder)
        std::filesystem::create_directories(path.parent_path(), error);
    if (!std::filesystem::is_directory(path.parent_path(), error)) {
        throw Refusal("Cannot save " + Quoted(aWindowsName) + ": the folder " + Quoted(FolderPart(aWindowsName)) +
                      " does not exist.");
    }
    try {
        SaveXlsFile(path, aWorkbook, aWindowsName);
    } catch (const FileError& failure) {
        throw Refusal(failure.what());
    }
}

WorkbookData LoadWorkbookFile(std::string_view aWindowsName)
{
    const std::filesystem::path path = LocalPath(aWindowsName);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw Refusal("Cannot open " + Quoted(aWindowsName) + ": the file does not exist.");
    try {
        return LoadXlsFile(path, aWindowsName);
    } catch (const FileError& failure) {
        throw Refusal(failure.what());
    }
}

bool SameFile(std::string_view aLeft, std::string_view aRight)
{
    try {
        return quillmark::rtl::MapFileName(aLeft) == quillmark::rtl::MapFileName(aRight);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace wbs
