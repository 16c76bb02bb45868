/*
 * Converts workbooks to file bytes and back, picking a reader or writer by FileKind. Detection
 * trusts the leading bytes first and turns to the file name only where they leave the kind open;
 * its answer can be passed straight to decoding. Each public conversion wraps a private switch and
 * turns package errors into FileError, so callers have one error type to handle for both binary
 * families. A build without the package formats still recognises a zip, but refuses it on
 * conversion.
 */
#include "Server/Model/WorkbookFormats.h"

#include "Server/Csv/CsvReader.h"
#include "Server/Csv/TextFileKind.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/XlsFile.h"
#if QUILLMARK_PACKAGE_FORMATS
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipDirectory.h"
#endif

namespace wbs {
namespace {

// Every kind not named here falls to plain CSV, binary ones too, so call this only from the text
// cases of a switch.
csv::TextFileKind TextKindOf(FileKind aKind)
{
    switch (aKind) {
    case FileKind::CsvUtf8: return csv::kCsvUtf8;
    case FileKind::Text: return csv::kText;
    case FileKind::UnicodeText: return csv::kUnicodeText;
    default: return csv::kCsv;
    }
}

// Only the last dot ends the stem, and a leading dot ends nothing: "C:\in\a.b.csv" gives "a.b",
// ".csv" stays ".csv".
std::string StemOfFileName(std::string_view aFileName)
{
    const auto separator = aFileName.find_last_of("\\/:");
    const std::string_view name = separator == std::string_view::npos ? aFileName : aFileName.substr(separator + 1);
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

constexpr std::string_view kCompoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

#if !QUILLMARK_PACKAGE_FORMATS
// A build without liborcus and libxlsxwriter (the Windows builds): packages are refused by name.
[[noreturn]] void RefusePackage() { throw FileError("this build of the server has no .xlsx or .ods format"); }
#endif

} // namespace

FileKind DetectKind(std::string_view aBytes, std::string_view aFileName)
{
    if (aBytes.starts_with(kCompoundFileSignature))
        return FileKind::Xls;
    const std::optional<FileKind> byName = KindOfExtension(aFileName);
#if QUILLMARK_PACKAGE_FORMATS
    if (xlsx::LooksLikeZip(aBytes)) {
        switch (xlsx::KindOfPackage(aBytes)) {
        case xlsx::PackageKind::Xlsx: return FileKind::Xlsx;
        case xlsx::PackageKind::Ods: return FileKind::Ods;
        // The package's content does not decide, so the name does. An unknown extension leaves
        // byName empty, which equals no kind, and the answer is Xlsx.
        case xlsx::PackageKind::Other: return byName == FileKind::Ods ? FileKind::Ods : FileKind::Xlsx;
        }
    }
#else
    if (aBytes.starts_with("PK\x03\x04"))
        return byName == FileKind::Ods ? FileKind::Ods : FileKind::Xlsx;
#endif
    // Binary formats whose bytes are not theirs go to their reader, which says what is wrong.
    if (byName == FileKind::Xls || byName == FileKind::Xlsx || byName == FileKind::Ods)
        return *byName;
    // The extension outranks a byte order mark: a .csv file starting with FF FE is still Csv.
    if (byName == FileKind::Csv)
        return FileKind::Csv;
    // Only the two UTF-16 marks give UnicodeText; an empty file is Text. CsvUtf8 is never
    // detected, so a caller wanting it must name it.
    return aBytes.starts_with("\xFF\xFE") || aBytes.starts_with("\xFE\xFF") ? FileKind::UnicodeText : FileKind::Text;
}

namespace {

std::string EncodeAs(const WorkbookData& aWorkbook, FileKind aKind, const TextSheet& aText)
{
    switch (aKind) {
    case FileKind::Xls: return WriteXls(aWorkbook);
#if QUILLMARK_PACKAGE_FORMATS
    case FileKind::Xlsx: return xlsx::WriteXlsx(aWorkbook);
#else
    case FileKind::Xlsx: RefusePackage();
#endif
    case FileKind::Ods: throw FileError("the server does not write OpenDocument spreadsheets");
    case FileKind::Csv:
    case FileKind::CsvUtf8:
    case FileKind::Text:
    case FileKind::UnicodeText: return csv::WriteDelimitedText(aWorkbook, aText.sheet, TextKindOf(aKind), aText.shown);
    }
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when a new kind is left out.
    throw FileError("the format is not known");
}

WorkbookData DecodeAs(std::string_view aBytes, FileKind aKind, std::string_view aFileName)
{
    switch (aKind) {
    case FileKind::Xls: return ReadXls(aBytes);
#if QUILLMARK_PACKAGE_FORMATS
    case FileKind::Xlsx: return xlsx::ReadXlsx(aBytes);
    case FileKind::Ods: return xlsx::ReadOds(aBytes);
#else
    case FileKind::Xlsx:
    case FileKind::Ods: RefusePackage();
#endif
    case FileKind::Csv:
    case FileKind::CsvUtf8:
    case FileKind::Text:
    case FileKind::UnicodeText:
        // Only the separator is taken from the kind here; its other settings do not reach the
        // reader.
        return csv::ReadDelimitedText(aBytes, TextKindOf(aKind).separator,
                                      csv::SheetNameOfFile(StemOfFileName(aFileName)));
    }
    throw FileError("the format is not known");
}

} // namespace

std::string EncodeWorkbook(const WorkbookData& aWorkbook, FileKind aKind, const TextSheet& aText)
{
#if QUILLMARK_PACKAGE_FORMATS
    try {
        return EncodeAs(aWorkbook, aKind, aText);
    } catch (const xlsx::PackageError& error) {
        // Only the message survives the change of type; a FileError thrown inside passes through
        // untouched.
        throw FileError(error.what());
    }
#else
    return EncodeAs(aWorkbook, aKind, aText);
#endif
}

WorkbookData DecodeWorkbook(std::string_view aBytes, FileKind aKind, std::string_view aFileName)
{
#if QUILLMARK_PACKAGE_FORMATS
    try {
        return DecodeAs(aBytes, aKind, aFileName);
    } catch (const xlsx::PackageError& error) {
        throw FileError(error.what());
    }
#else
    return DecodeAs(aBytes, aKind, aFileName);
#endif
}

} // namespace wbs
