/*
 * Maps between FileFormat codes, file name extensions and the server's file kinds, and decides
 * from them what a save writes. The tables are searched linearly, with no match reported as an
 * empty optional. KindToSave ties the lookups together, and its order of checks decides which
 * source wins.
 */
#include "Server/Model/FileFormats.h"

#include "Server/Com/InvokeError.h"

#include <array>
#include <cctype>
#include <string>

namespace wbs {
namespace {

struct CodeKind {
    LONG code;
    FileKind kind;
};

// Several codes share a kind, so the way back is not exact: a save with 43 gives Xls, for which
// FileFormatCode answers 56.
constexpr std::array<CodeKind, 15> kWritableCodes{{
    {-4143, FileKind::Xls},
    {56, FileKind::Xls},
    {39, FileKind::Xls},
    {43, FileKind::Xls},
    {51, FileKind::Xlsx},
    {6, FileKind::Csv},
    {22, FileKind::Csv},
    {23, FileKind::Csv},
    {24, FileKind::Csv},
    {62, FileKind::CsvUtf8},
    {42, FileKind::UnicodeText},
    {-4158, FileKind::Text},
    {19, FileKind::Text},
    {20, FileKind::Text},
    {21, FileKind::Text},
}};

struct ExtensionKind {
    std::string_view extension;
    FileKind kind;
};

// Extensions stand here in lower case and without the dot, the form LowerExtension produces.
constexpr std::array<ExtensionKind, 8> kExtensions{{
    {"xls", FileKind::Xls},
    {"xlt", FileKind::Xls},
    {"xlsx", FileKind::Xlsx},
    {"ods", FileKind::Ods},
    {"csv", FileKind::Csv},
    {"txt", FileKind::Text},
    {"tab", FileKind::Text},
    {"prn", FileKind::Text},
}};

std::string LowerExtension(std::string_view aFileName)
{
    // The folder part goes first, so that a dot in it is not taken for an extension:
    // "C:\v1.2\Book" gives none, "Book.old.CSV" gives "csv".
    const auto separator = aFileName.find_last_of("\\/:");
    const std::string_view name = separator == std::string_view::npos ? aFileName : aFileName.substr(separator + 1);
    const auto dot = name.rfind('.');
    std::string extension;
    if (dot == std::string_view::npos)
        return extension;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (const char character : name.substr(dot + 1))
        extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(character))));
    return extension;
}

} // namespace

std::optional<FileKind> WritableKindOfCode(LONG aFileFormat)
{
    for (const CodeKind& entry : kWritableCodes)
        if (entry.code == aFileFormat)
            return entry.kind;
    return std::nullopt;
}

std::optional<FileKind> KindOfExtension(std::string_view aFileName)
{
    const std::string extension = LowerExtension(aFileName);
    for (const ExtensionKind& entry : kExtensions)
        if (entry.extension == extension)
            return entry.kind;
    return std::nullopt;
}

bool NamesAnUnwrittenFormat(std::string_view aFileName)
{
    // "ods" is in kExtensions too: that format is known by name but not written.
    static constexpr std::string_view kUnwritten[] = {"xlsm", "xlsb", "xltx", "xltm", "xlam",  "dif", "slk", "ods",
                                                      "xml",  "htm",  "html", "mht",  "mhtml", "pdf", "xps"};
    const std::string extension = LowerExtension(aFileName);
    for (const std::string_view unwritten : kUnwritten)
        if (extension == unwritten)
            return true;
    return false;
}

FileKind KindToSave(std::string_view aFileName, std::optional<LONG> aFileFormat, FileKind aCurrent)
{
    // A given code settles it and the name is not looked at: "report.pdf" with 51 is written as
    // Xlsx.
    if (aFileFormat) {
        const std::optional<FileKind> kind = WritableKindOfCode(*aFileFormat);
        if (!kind)
            throw com::Refusal();
        return *kind;
    }
    // Must come before the lookup by extension, which would answer Ods for "a.ods", a kind that is
    // not written.
    if (NamesAnUnwrittenFormat(aFileName))
        throw com::Refusal();
    const std::optional<FileKind> byName = KindOfExtension(aFileName);
    if (byName)
        return *byName;
    // Reached with no extension or an unknown one. An Ods workbook cannot keep its own format and
    // becomes Xls.
    return aCurrent == FileKind::Ods ? FileKind::Xls : aCurrent;
}

// Kinds that differ in encoding share an extension, so looking ".csv" up again gives Csv, not
// CsvUtf8.
std::string_view ExtensionOf(FileKind aKind)
{
    switch (aKind) {
    case FileKind::Xls: return ".xls";
    case FileKind::Xlsx: return ".xlsx";
    case FileKind::Ods: return ".ods";
    case FileKind::Csv:
    case FileKind::CsvUtf8: return ".csv";
    case FileKind::Text:
    case FileKind::UnicodeText: return ".txt";
    }
    return ".xls";
}

LONG FileFormatCode(FileKind aKind)
{
    switch (aKind) {
    case FileKind::Xls: return 56;
    case FileKind::Xlsx: return 51;
    // Answered for a workbook that is Ods, though WritableKindOfCode does not accept 60 for a
    // save.
    case FileKind::Ods: return 60;
    case FileKind::Csv: return 6;
    case FileKind::CsvUtf8: return 62;
    case FileKind::Text: return -4158;
    case FileKind::UnicodeText: return 42;
    }
    return 56;
}

} // namespace wbs
