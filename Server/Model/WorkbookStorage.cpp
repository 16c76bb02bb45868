/*
 * Turns the Windows file names clients give into local paths, and reads and writes workbook files
 * through them. Saving and loading follow one path: LocalPath maps the name, the file work runs,
 * and an error code or a FileError ends as a Refusal that the client sees. Refused words the codes
 * for both directions, so a new code needs a wording there only. FileNamePart, FolderPart, StemOf
 * and JoinWindowsPath work on the text alone and touch no disk. Nothing is kept between calls.
 */
#include "Server/Model/WorkbookStorage.h"

#include "Platform/Rtl/FileErrors.h"
#include "Platform/Rtl/FileNames.h"
#include "Server/Com/InvokeError.h"

#include "Platform/Rtl/SafeFile.h"
#include "Server/Xls/XlsFile.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace wbs {
namespace {

using com::Refusal;

std::string UserName()
{
#ifdef _WIN32
    // An empty variable counts as unset, or the Documents path built from it would have an empty
    // folder name.
    if (const char* user = std::getenv("USERNAME"); user != nullptr && *user != '\0')
        return user;
#else
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0')
        return user;
    // getpwuid returns null when the user id has no account entry. The entry lies in storage the C
    // library reuses, so the name is copied out at once by the return.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
#endif
    return "User";
}

std::string Quoted(std::string_view aName) { return "\"" + std::string(aName) + "\""; }

std::string LowerFirst(std::string aText)
{
    // The text follows a colon inside a sentence, hence the small letter. tolower is undefined for
    // negative values, so the char goes through unsigned char.
    if (!aText.empty())
        aText[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(aText[0])));
    return aText;
}

// The Windows name of the nearest existing folder above aPath, which here is a file standing
// where a folder should be; the Windows name and the path go up together.
std::string FileStandingForAFolder(const std::filesystem::path& aPath, std::string_view aWindowsName)
{
    // With C:\a\b\c.xls where "a" is a file, the first round tries the local folder for C:\a\b,
    // which does not exist, and the second finds "a" and returns C:\a.
    std::string folderName = FolderPart(aWindowsName);
    std::error_code error;
    for (std::filesystem::path folder = aPath.parent_path(); folder.has_relative_path() && !folderName.empty();
         folder = folder.parent_path(), folderName = FolderPart(folderName)) {
        // The overload with an error code does not throw; a path below a plain file reads as not
        // found, so the climb goes on up to the file itself.
        if (std::filesystem::exists(std::filesystem::status(folder, error)))
            return folderName;
    }
    return FolderPart(aWindowsName);
}

enum class FileAccess { Save, Open };

// Every refusal of a file, worded from the file system's code.
std::string Refused(FileAccess anAccess, const std::error_code& anError, std::string_view aWindowsName,
                    const std::filesystem::path& aPath = {})
{
    using quillmark::rtl::TFileError;
    const bool saving = anAccess == FileAccess::Save;
    // Tested before the reasons because this sentence has a form of its own, with no reason after
    // a colon.
    if (saving && anError == TFileError::ReadOnlyFile)
        return "Cannot access read-only document " + Quoted(aWindowsName) + ".";
    // A missing name means the folder on a save, since the file itself need not exist yet, but the
    // file on an open. aPath serves only the not_a_directory case; without it the name's own
    // folder is blamed.
    std::string reason;
    if (anError == std::errc::no_such_file_or_directory)
        reason =
            saving ? "the folder " + Quoted(FolderPart(aWindowsName)) + " does not exist" : "the file does not exist";
    else if (anError == std::errc::not_a_directory)
        reason = Quoted(FileStandingForAFolder(aPath, aWindowsName)) + " is a file, not a folder";
    else if (anError == std::errc::is_a_directory)
        reason = saving ? "a folder of that name exists" : "it is a folder, not a file";
    else if (anError == std::errc::permission_denied || anError == std::errc::operation_not_permitted)
        reason = "access is denied";
    else if (anError == std::errc::read_only_file_system)
        reason = "the disk is read-only";
    else if (anError == std::errc::no_space_on_device)
        reason = "there is not enough space on the disk";
    else if (anError == quillmark::rtl::Win32Error(ERROR_INVALID_NAME))
        reason = "the file name is not valid";
    else if (anError == quillmark::rtl::Win32Error(ERROR_BAD_NETPATH))
        reason = "network names are not available";
    else
        reason = LowerFirst(anError.message());
    return std::string(saving ? "Cannot save " : "Cannot open ") + Quoted(aWindowsName) + ": " + reason + ".";
}

std::filesystem::path LocalPath(FileAccess anAccess, std::string_view aWindowsName)
{
    // Refused before mapping, as the usual wording would quote an empty name.
    if (aWindowsName.empty())
        throw Refusal("The file name is empty.");
    std::error_code error;
    std::filesystem::path path = quillmark::rtl::MapFileName(aWindowsName, error);
    if (error)
        throw Refusal(Refused(anAccess, error, aWindowsName));
    return path;
}

} // namespace

// Worked out afresh on each call. WorkbookObject::Save compares the application's folder with this
// one to decide whether it may create it.
std::string DefaultFilePath() { return "C:\\Users\\" + UserName() + "\\Documents"; }

std::string FileNamePart(std::string_view aWindowsName)
{
    // The colon separates too, so "C:test.xls" gives "test.xls".
    const auto slash = aWindowsName.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? aWindowsName : aWindowsName.substr(slash + 1));
}

std::string FolderPart(std::string_view aWindowsName)
{
    // Unlike in FileNamePart a colon does not separate: "C:\test.xls" gives "C:", while
    // "C:test.xls" gives "".
    const auto slash = aWindowsName.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(aWindowsName.substr(0, slash));
}

std::string StemOf(std::string_view aFileName)
{
    // Only the last dot counts, "a.b.xls" giving "a.b", and a dot in first place starts a name
    // rather than an extension.
    const auto dot = aFileName.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? aFileName : aFileName.substr(0, dot));
}

std::string JoinWindowsPath(std::string_view aFolder, std::string_view aFileName)
{
    std::string path(aFolder);
    // An empty folder adds no separator, so the file name stays relative.
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path.push_back('\\');
    return path + std::string(aFileName);
}

std::string FullFileName(std::string_view aWindowsName, bool anAddExtension, std::string_view anExtension)
{
    if (aWindowsName.empty())
        throw Refusal("The file name is empty.");
    std::error_code error;
    std::string fullName = quillmark::rtl::FullWindowsName(aWindowsName, error);
    if (error)
        throw Refusal(Refused(anAddExtension ? FileAccess::Save : FileAccess::Open, error, aWindowsName));
    const std::string fileName = FileNamePart(fullName);
    // The stem equals the whole name just when there is no extension: "Report" gains one,
    // "Report.v2" does not. A name that ends in a separator has no file name to extend.
    if (anAddExtension && !fileName.empty() && StemOf(fileName) == fileName)
        fullName += anExtension;
    return fullName;
}

void SaveWorkbookFile(std::string_view aWindowsName, const WorkbookData& aWorkbook, bool aCreateFolder, FileKind aKind,
                      const TextSheet& aText)
{
    const std::filesystem::path path = LocalPath(FileAccess::Save, aWindowsName);
    if (aCreateFolder) {
        std::error_code ignored; // a folder that cannot be made is reported by the save itself
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    // Failures inside travel as FileError to the handler at the end, which words those with a code
    // through Refused and passes on the text of the others.
    try {
        if (aKind == FileKind::Xls)
            return SaveXlsFile(path, aWorkbook, aWindowsName);
        // The whole file is built in memory before the disk is touched, so a workbook that cannot
        // be encoded leaves an earlier file as it was.
        std::string bytes;
        try {
            bytes = EncodeWorkbook(aWorkbook, aKind, aText);
        } catch (const FileError& failure) {
            // EncodeWorkbook is not given the file name, so it is put in front of the message
            // here.
            throw FileError("Cannot save " + Quoted(aWindowsName) + ": " + failure.what());
        }
        if (const std::error_code error = quillmark::rtl::WriteFileSafely(path, bytes))
            throw FileError(error, "Cannot save " + Quoted(aWindowsName) + ": " + error.message());
    } catch (const FileError& failure) {
        if (failure.code())
            throw Refusal(Refused(FileAccess::Save, failure.code(), aWindowsName, path));
        throw Refusal(failure.what());
    }
}

LoadedWorkbook LoadWorkbookFile(std::string_view aWindowsName)
{
    const std::filesystem::path path = LocalPath(FileAccess::Open, aWindowsName);
    std::string content;
    if (const std::error_code error = quillmark::rtl::ReadRegularFile(path, content, kMaxXlsFileSize))
        throw Refusal(Refused(FileAccess::Open, error, aWindowsName, path));
    // The format can be told only after reading, since the content decides first; the size limit
    // above therefore holds for every format.
    const FileKind kind = DetectKind(content, aWindowsName);
    try {
        return LoadedWorkbook{DecodeWorkbook(content, kind, aWindowsName), kind};
    } catch (const FileError& failure) {
        throw Refusal("Cannot open " + Quoted(aWindowsName) + ": " + failure.what());
    }
}

bool SameFile(std::string_view aLeft, std::string_view aRight)
{
    std::error_code leftError;
    std::error_code rightError;
    const std::filesystem::path left = quillmark::rtl::MapFileName(aLeft, leftError);
    const std::filesystem::path right = quillmark::rtl::MapFileName(aRight, rightError);
    // Compares the mapped paths and not the files, so neither needs to exist. A name that cannot
    // be mapped equals nothing, not even itself.
    return !leftError && !rightError && left == right;
}

} // namespace wbs
