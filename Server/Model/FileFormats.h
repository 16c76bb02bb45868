#pragma once
// The workbook file formats the server knows, by the application's FileFormat codes and by file
// name extensions.

#include "Platform/Ole/Ole.h"

#include <optional>
#include <string_view>

namespace wbs {

enum class FileKind {
    Xls,         // Excel 97-2003 workbook (BIFF8)
    Xlsx,        // Excel workbook
    Ods,         // OpenDocument spreadsheet: read only
    Csv,         // comma-separated, code page 1252
    CsvUtf8,     // comma-separated, UTF-8
    Text,        // tab-separated, code page 1252
    UnicodeText, // tab-separated, UTF-16
};

// The format a FileFormat code asks for, if the server writes it:
//   -4143 (xlWorkbookNormal), 56 (xlExcel8), 39 and 43 (the 5.0/95 codes, written as 97-2003) .xls
//   51 (xlOpenXMLWorkbook) .xlsx;  6, 22, 23, 24 (xlCSV and its variants) .csv;  62 (xlCSVUTF8)
//   42 (xlUnicodeText);  -4158 (xlCurrentPlatformText), 19, 20, 21 (xlText...) tab-separated text
// Other codes (50 .xlsb, 52 .xlsm, 60 .ods, 44 HTML, 46 XML spreadsheet ...) are not written.
std::optional<FileKind> WritableKindOfCode(LONG aFileFormat);

// The format a file name's extension stands for (.xls .xlt .xlsx .ods .csv .txt .tab .prn),
// without regard to case; none for another or no extension.
std::optional<FileKind> KindOfExtension(std::string_view aFileName);

// Whether the extension names a format the server does not write (.xlsm, .xlsb, .ods, .htm, .pdf
// ...), so that a save under that name without a FileFormat is refused.
bool NamesAnUnwrittenFormat(std::string_view aFileName);

// The format a save writes: the FileFormat given, else the file name's extension, else aCurrent
// (the workbook's own). Raises the application's refusal ("SaveAs method of Workbook class
// failed") for a code or an extension the server does not write.
FileKind KindToSave(std::string_view aFileName, std::optional<LONG> aFileFormat, FileKind aCurrent);

// The extension a name given without one gets in each format: ".xls", ".xlsx", ".csv", ".txt".
std::string_view ExtensionOf(FileKind aKind);

// The FileFormat code a workbook of this format answers (Workbook.FileFormat).
LONG FileFormatCode(FileKind aKind);

} // namespace wbs
