// libFuzzer target for the server's open path past the file system: the format told from the
// content and the name, the reader of that format, and the workbook document made of what it read
// (its formulas loaded into the engine and calculated). The first byte of an input picks the file
// name's extension, the rest is the file. A read must give a workbook or raise FileError; anything
// else (a crash, a sanitizer report, another exception) is a finding.
//
// When the run is given an empty corpus folder, seeds of every readable format are put there
// first: a package the .xlsx writer made, one with its parts stored uncompressed (so mutations
// reach the XML), delimited text, and an .xls file. The inputs that once failed are kept in seeds/
// beside this file, which fuzz.sh gives the run too, so every run replays them.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Model/WorkbookFormats.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/XlsFile.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "Server/Xlsx/ZipPart.h"
#include "Server/Xlsx/ZipRewrite.h"

#include <orcus/zip_archive_stream.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

using namespace wbs;

constexpr std::array<std::string_view, 6> kNames{"book.xlsx", "book.ods", "data.csv",
                                                 "data.txt",  "book.xls", "noextension"};

WorkbookData SeedWorkbook()
{
    WorkbookData workbook;
    workbook.AddSheet("Data");
    workbook.AddSheet("Hidden");
    workbook.sheets[1].hidden = true;
    workbook.fonts.push_back(Font{"Courier New", 14.0, true, true, 0x0000FF});
    workbook.formats.push_back(CellFormat{1, true, 0x00FF00, "m/d/yyyy"});
    workbook.SetCell(0, {0, 0}, Cell{45306.0, {}, 1});
    workbook.SetCell(0, {0, 1}, Cell{std::string("h\xC3\xA9llo"), {}, 0});
    workbook.SetCell(0, {1, 0}, Cell{true, {}, 0});
    workbook.SetCell(0, {1, 1}, Cell{CellError::Div0, {}, 0});
    workbook.SetCell(0, {2, 0}, Cell{std::string("ab"), "=CONCATENATE(\"a\",B1)", 0});
    workbook.SetCell(0, {2, 1}, Cell{2.0, "=Hidden!A1*2", 0});
    workbook.SetCell(1, {0, 0}, Cell{1.0, {}, 0});
    workbook.sheets[0].mergedAreas.push_back(CellArea{4, 0, 5, 2});
    workbook.sheets[0].comments[{0, 0}] = CellComment{"a note", "Ann Author"};
    workbook.names.push_back(DefinedName{"Rate", "=Data!$A$1", std::nullopt, false});
    return workbook;
}

void WriteSeed(const std::filesystem::path& aFile, std::size_t aName, std::string_view aContent)
{
    std::ofstream file(aFile, std::ios::binary);
    file.put(static_cast<char>(aName));
    file.write(aContent.data(), static_cast<std::streamsize>(aContent.size()));
}

// The same package with every part stored uncompressed.
std::string Stored(const std::string& aPackage)
{
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(aPackage.data()), aPackage.size());
    orcus::zip_archive archive(&stream);
    archive.load();
    std::map<std::string, std::string> parts;
    for (std::size_t entry = 0; entry < archive.get_file_entry_count(); ++entry) {
        const std::string name(archive.get_file_entry_name(entry));
        parts[name] = xlsx::ReadPart(archive, name).value_or(std::string());
    }
    return xlsx::RewriteZip(aPackage, parts);
}

void WriteSeeds(const std::filesystem::path& aFolder)
{
    const WorkbookData workbook = SeedWorkbook();
    const std::string package = xlsx::WriteXlsx(workbook);
    WriteSeed(aFolder / "seed-xlsx", 0, package);
    WriteSeed(aFolder / "seed-xlsx-stored", 0, Stored(package));
    WriteSeed(aFolder / "seed-csv", 2, "a,\"b,c\"\r\n1,2024-01-15,=A2*2\r\n\"open");
    WriteSeed(aFolder / "seed-txt", 3,
              std::string("\xFF\xFE"
                          "a\0\t\0"
                          "1\0",
                          8));
    WriteSeed(aFolder / "seed-xls", 4, WriteXls(workbook));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv)
{
    for (int i = 1; i < *aArgc; ++i) {
        const std::filesystem::path folder((*aArgv)[i]);
        std::error_code error;
        if ((*aArgv)[i][0] != '-' && std::filesystem::is_directory(folder, error) &&
            std::filesystem::is_empty(folder, error)) {
            WriteSeeds(folder);
            break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    if (aSize == 0)
        return 0;
    const std::string_view name = kNames[aData[0] % kNames.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    try {
        const FileKind kind = DetectKind(bytes, name);
        WorkbookDocument document(DecodeWorkbook(bytes, kind, name), std::string(name));
        const WorkbookData& data = document.DataForSaving();
        for (std::uint32_t sheet = 0; sheet < data.sheets.size(); ++sheet)
            EncodeWorkbook(data, FileKind::Csv, TextSheet{sheet, {}});
    } catch (const FileError&) {
    }
    return 0;
}
