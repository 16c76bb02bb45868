#include "Server/Model/WorkbookFormats.h"

#include "Server/Csv/CsvReader.h"
#include "Server/Csv/TextFileKind.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/XlsFile.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipDirectory.h"

namespace wbs {
namespace {

csv::TextFileKind TextKindOf(FileKind aKind)
{
    switch (aKind) {
    case FileKind::CsvUtf8: return csv::kCsvUtf8;
    case FileKind::Text: return csv::kText;
    case FileKind::UnicodeText: return csv::kUnicodeText;
    default: return csv::kCsv;
    }
}

std::string StemOfFileName(std::string_view aFileName)
{
    const auto separator = aFileName.find_last_of("\\/:");
    const std::string_view name = separator == std::string_view::npos ? aFileName : aFileName.substr(separator + 1);
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

constexpr std::string_view kCompoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

} // namespace

FileKind DetectKind(std::string_view aBytes, std::string_view aFileName)
{
    if (aBytes.starts_with(kCompoundFileSignature))
        return FileKind::Xls;
    const std::optional<FileKind> byName = KindOfExtension(aFileName);
    if (xlsx::LooksLikeZip(aBytes)) {
        switch (xlsx::KindOfPackage(aBytes)) {
        case xlsx::PackageKind::Xlsx: return FileKind::Xlsx;
        case xlsx::PackageKind::Ods: return FileKind::Ods;
        case xlsx::PackageKind::Other: return byName == FileKind::Ods ? FileKind::Ods : FileKind::Xlsx;
        }
    }
    // Binary formats whose bytes are not theirs go to their reader, which says what is wrong.
    if (byName == FileKind::Xls || byName == FileKind::Xlsx || byName == FileKind::Ods)
        return *byName;
    if (byName == FileKind::Csv)
        return FileKind::Csv;
    return aBytes.starts_with("\xFF\xFE") || aBytes.starts_with("\xFE\xFF") ? FileKind::UnicodeText : FileKind::Text;
}

std::string EncodeWorkbook(const WorkbookData& aWorkbook, FileKind aKind, const TextSheet& aText)
{
    try {
        switch (aKind) {
        case FileKind::Xls: return WriteXls(aWorkbook);
        case FileKind::Xlsx: return xlsx::WriteXlsx(aWorkbook);
        case FileKind::Ods: throw FileError("the server does not write OpenDocument spreadsheets");
        case FileKind::Csv:
        case FileKind::CsvUtf8:
        case FileKind::Text:
        case FileKind::UnicodeText:
            return csv::WriteDelimitedText(aWorkbook, aText.sheet, TextKindOf(aKind), aText.shown);
        }
    } catch (const xlsx::PackageError& error) {
        throw FileError(error.what());
    }
    throw FileError("the format is not known");
}

WorkbookData DecodeWorkbook(std::string_view aBytes, FileKind aKind, std::string_view aFileName)
{
    try {
        switch (aKind) {
        case FileKind::Xls: return ReadXls(aBytes);
        case FileKind::Xlsx: return xlsx::ReadXlsx(aBytes);
        case FileKind::Ods: return xlsx::ReadOds(aBytes);
        case FileKind::Csv:
        case FileKind::CsvUtf8:
        case FileKind::Text:
        case FileKind::UnicodeText:
            return csv::ReadDelimitedText(aBytes, TextKindOf(aKind).separator, csv::SheetNameOfFile(StemOfFileName(aFileName)));
        }
    } catch (const xlsx::PackageError& error) {
        throw FileError(error.what());
    }
    throw FileError("the format is not known");
}

} // namespace wbs
