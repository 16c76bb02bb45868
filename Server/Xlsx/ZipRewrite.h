#pragma once
// A zip archive with some entries' content replaced, the others copied as they were (their
// compressed bytes untouched). Replaced entries are stored uncompressed (ZipWriter writes them).
//
// Why: two shortfalls of the libraries are mended in the package itself. liborcus 0.17 skips the
// sheets of a package whose relationships name them by absolute paths ("/xl/worksheets/sheet1.xml",
// as python3-openpyxl writes them), and libxlsxwriter 1.1.4 cannot mark a workbook as being in the
// 1904 date system.

#include <map>
#include <string>
#include <string_view>

namespace wbs::xlsx {

// Raises PackageError when the archive cannot be read (see ReadZipDirectory).
std::string RewriteZip(std::string_view anArchive, const std::map<std::string, std::string>& aReplacements);

} // namespace wbs::xlsx
