#pragma once
// A workbook's bytes in each file format the server writes, and a workbook from a file's bytes in
// each format it reads. Failures raise FileError whose message is the reason alone, without the
// file's name: "the sheet \"Data\" holds a formula that cannot be saved".

#include "Server/Csv/CsvWriter.h"
#include "Server/Model/FileFormats.h"
#include "Server/Workbook/WorkbookData.h"

#include <string>
#include <string_view>

namespace wbs {

// What a text format writes: one sheet, each cell shown through its format.
struct TextSheet {
    std::uint32_t sheet = 0;
    csv::ShownText shown;
};

std::string EncodeWorkbook(const WorkbookData& aWorkbook, FileKind aKind, const TextSheet& aText);

// The format of a file's content: a compound file is .xls, a zip package .xlsx or .ods by what it
// holds; anything else is told by the extension (.csv, else tab-separated text). Content that
// claims a format by its name but is no such file keeps that format, so its reader refuses it.
FileKind DetectKind(std::string_view aBytes, std::string_view aFileName);

// A text file's one sheet is named after aFileName's stem.
WorkbookData DecodeWorkbook(std::string_view aBytes, FileKind aKind, std::string_view aFileName);

} // namespace wbs
