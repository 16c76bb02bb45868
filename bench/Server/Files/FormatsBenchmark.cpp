// Saving and opening workbooks of 1k, 10k and 100k cells as .xlsx and .csv through the server's
// file path (the format's writer or reader and the safe file layer; an open also makes the
// workbook document). The complexity fit shows whether the time grows linearly with the cells.
//
// The cells are those of bench/Server/Xls/XlsBenchmark.cpp: one sheet, ten cells a row, columns A
// to F numbers (row * 10 + column + 0.5), columns G to J texts ("text <row> <column>").
// scripts/bench-formats-vs-python.sh builds the same cells with python3-openpyxl.
// BM_SaveXlsxLibraryAlone writes the same cells with libxlsxwriter alone (no workbook data, no
// formats, no results put back): the least the server's .xlsx save can take while it uses it.
// BM_CheckXlsxContents inflates the saved .xlsx's entries as every open does before liborcus
// reads them (ZipContents.h): beside BM_OpenXlsx of the same cells, its share of an open.
// "FormatsBenchmark --write-sample=PATH.xlsx|PATH.csv [CELLS]" saves that workbook and exits.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Model/WorkbookStorage.h"
#include "Server/Xlsx/ZipContents.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace wbs;
namespace fs = std::filesystem;

WorkbookData SampleWorkbook(std::size_t aCells)
{
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    for (std::uint32_t i = 0; i < aCells; ++i) {
        const std::uint32_t row = i / 10, column = i % 10;
        if (column < 6)
            workbook.SetValue(sheet, {row, column}, row * 10.0 + column + 0.5);
        else
            workbook.SetValue(sheet, {row, column}, "text " + std::to_string(row) + " " + std::to_string(column));
    }
    return workbook;
}

std::string ScratchFile(const char* anExtension)
{
    return (fs::temp_directory_path() / ("formats-bench-" + std::to_string(::getpid()) + anExtension)).string();
}

void Save(benchmark::State& aState, FileKind aKind, const char* anExtension)
{
    const WorkbookData workbook = SampleWorkbook(static_cast<std::size_t>(aState.range(0)));
    const std::string path = ScratchFile(anExtension);
    for (auto _ : aState)
        SaveWorkbookFile(path, workbook, false, aKind);
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

// The workbook is freed outside the timing, as the Python side frees what it read.
void Open(benchmark::State& aState, FileKind aKind, const char* anExtension)
{
    const std::string path = ScratchFile(anExtension);
    SaveWorkbookFile(path, SampleWorkbook(static_cast<std::size_t>(aState.range(0))), false, aKind);
    for (auto _ : aState) {
        auto document = std::make_unique<WorkbookDocument>(LoadWorkbookFile(path).data, "book");
        benchmark::DoNotOptimize(document->Value(0, {0, 0}));
        aState.PauseTiming();
        document.reset();
        aState.ResumeTiming();
    }
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

void BM_SaveXlsx(benchmark::State& aState) { Save(aState, FileKind::Xlsx, ".xlsx"); }

void BM_SaveXlsxLibraryAlone(benchmark::State& aState)
{
    const std::string path = ScratchFile(".xlsx");
    const auto cells = static_cast<std::uint32_t>(aState.range(0));
    for (auto _ : aState) {
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::uint32_t row = i / 10, column = i % 10;
            if (column < 6)
                worksheet_write_number(sheet, row, static_cast<lxw_col_t>(column), row * 10.0 + column + 0.5, nullptr);
            else
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                                       ("text " + std::to_string(row) + " " + std::to_string(column)).c_str(), nullptr);
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            aState.SkipWithError("libxlsxwriter could not write the package");
    }
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}
void BM_OpenXlsx(benchmark::State& aState) { Open(aState, FileKind::Xlsx, ".xlsx"); }
void BM_SaveCsv(benchmark::State& aState) { Save(aState, FileKind::Csv, ".csv"); }
void BM_OpenCsv(benchmark::State& aState) { Open(aState, FileKind::Csv, ".csv"); }

void BM_CheckXlsxContents(benchmark::State& aState)
{
    const std::string path = ScratchFile(".xlsx");
    SaveWorkbookFile(path, SampleWorkbook(static_cast<std::size_t>(aState.range(0))), false, FileKind::Xlsx);
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    fs::remove(path);
    const std::string package = bytes.str();
    for (auto _ : aState)
        xlsx::CheckZipContents(package, xlsx::ReadZipDirectory(package));
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

BENCHMARK(BM_SaveXlsx)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveXlsxLibraryAlone)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_OpenXlsx)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CheckXlsxContents)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveCsv)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_OpenCsv)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strncmp(argv[1], "--write-sample=", 15) == 0) {
        const std::string path = argv[1] + 15;
        const std::size_t cells = argc >= 3 ? std::stoul(argv[2]) : 100000;
        SaveWorkbookFile(path, SampleWorkbook(cells), false, path.ends_with(".csv") ? FileKind::Csv : FileKind::Xlsx);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
