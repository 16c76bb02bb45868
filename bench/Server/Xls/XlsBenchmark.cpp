// Saving and loading .xls workbooks of 1k, 10k and 100k cells; the complexity fit shows whether
// the time grows linearly with the cells.
//
// The workbook: one sheet, ten cells a row; columns A to F hold numbers (row * 10 + column + 0.5),
// columns G to J texts ("text <row> <column>"). scripts/bench-xls-vs-python.sh builds the same
// cells with xlwt. "XlsBenchmark --write-sample=PATH [CELLS]" saves that workbook and exits.
//
// The shared-string workbook: CELLS cells in ten columns, every one showing the same text of
// 32,767 16-bit characters (64 KiB in the file's string table, once). Read, it must stay one copy:
// BM_ReadXlsOneSharedString reports the model's bytes a cell. "--write-shared-sample=PATH [CELLS]"
// saves it for scripts/bench-xls-vs-python.sh, which measures the peak memory of opening it.
//
// The formula workbook: CELLS formulas, ten a row, each reading the row above (sums, IF, ROUND,
// texts joined); "--write-formula-sample=PATH [CELLS]" saves it for the comparison with xlrd.
// Formulas from other programs' files: a shared formula over a column of 20,000 cells (decoded
// once, moved to each cell), and 20,000 formulas nested 60 parentheses deep (3 MB of tokens).

#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/BiffBuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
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

WorkbookData SharedStringWorkbook(std::size_t aCells)
{
    std::string text;
    for (int i = 0; i < 32767; ++i)
        text += "\xC3\xA9";
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    const TextId shared = workbook.texts.Intern(text);
    for (std::uint32_t i = 0; i < aCells; ++i)
        workbook.Put(sheet, {i / 10, i % 10}, StoredCell::Text(shared, 0));
    workbook.texts.DropUse(shared);
    return workbook;
}

// A formula of the sample: what column aColumn of row aRow (0-based) holds.
std::string SampleFormula(std::uint32_t aRow, std::uint32_t aColumn)
{
    if (aRow == 0)
        return "=" + std::to_string(aColumn + 1) + "*2";
    const std::string above = std::string(1, static_cast<char>('A' + aColumn)) + std::to_string(aRow);
    switch (aColumn % 5) {
    case 0: return "=" + above + "+1";
    case 1: return "=SUM(A" + std::to_string(aRow) + ":J" + std::to_string(aRow) + ")/10";
    case 2: return "=IF(" + above + ">5," + above + "*2,0)";
    case 3: return "=ROUND(" + above + "/3,2)";
    default: return "=CONCATENATE(\"n\"," + above + ")";
    }
}

WorkbookData FormulaWorkbook(std::size_t aCells)
{
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    for (std::uint32_t i = 0; i < aCells; ++i) {
        const std::uint32_t row = i / 10, column = i % 10;
        const CellValue cached =
            column % 5 == 4 ? CellValue(std::string("n") + std::to_string(row)) : CellValue(row + 0.5);
        workbook.SetFormula(sheet, {row, column}, SampleFormula(row, column), cached);
    }
    return workbook;
}

std::string SharedFormulaFile(std::uint16_t aRows)
{
    using namespace wbs::test;
    std::string records = FormulaRecord(0, 0, SharedPart(0, 0), 1.0);
    records += SharedFormulaRecord(0, static_cast<std::uint16_t>(aRows - 1), 0, 0,
                                   BiffBytes({0x4C, 0, 0, 0x01, 0xC0, 0x1E, 1, 0, 0x03}));
    for (std::uint16_t row = 1; row < aRows; ++row)
        records += FormulaRecord(row, 0, SharedPart(0, 0), 1.0);
    return BiffWorkbook({{"Sheet1", records}});
}

// Each formula: 1 inside aDepth parentheses, plus a cell, as the tokens of another writer.
std::string NestedFormulaFile(std::uint16_t aRows, int aDepth)
{
    using namespace wbs::test;
    std::string tokens = BiffBytes({0x1E, 1, 0});
    tokens.append(static_cast<std::size_t>(aDepth), '\x15');
    tokens += BiffBytes({0x44, 0, 0, 1, 0xC0, 0x03});
    std::string records;
    for (std::uint16_t row = 0; row < aRows; ++row)
        records += FormulaRecord(row, 0, tokens, 1.0);
    return BiffWorkbook({{"Sheet1", records}});
}

fs::path ScratchFile(const char* aName)
{
    return fs::temp_directory_path() / ("xls-bench-" + std::to_string(::getpid()) + "-" + aName + ".xls");
}

void BM_WriteXls(benchmark::State& aState)
{
    const WorkbookData workbook = SampleWorkbook(static_cast<std::size_t>(aState.range(0)));
    for (auto _ : aState)
        benchmark::DoNotOptimize(WriteXls(workbook));
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

void BM_SaveXlsFile(benchmark::State& aState)
{
    const WorkbookData workbook = SampleWorkbook(static_cast<std::size_t>(aState.range(0)));
    const fs::path path = ScratchFile("save");
    for (auto _ : aState)
        SaveXlsFile(path, workbook);
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

// Freeing the workbook read is the model's cost, not the reader's: it happens outside the
// timing. What the allocator does after it (merging the freed blocks at the next large request,
// asking the system for memory again) stays inside, as it would for a server loading files.
template <typename Load>
void TimeLoads(benchmark::State& aState, const Load& aLoad)
{
    for (auto _ : aState) {
        WorkbookData workbook = aLoad();
        benchmark::DoNotOptimize(workbook);
        aState.PauseTiming();
        workbook = WorkbookData();
        aState.ResumeTiming();
    }
}

void BM_ReadXls(benchmark::State& aState)
{
    const std::string bytes = WriteXls(SampleWorkbook(static_cast<std::size_t>(aState.range(0))));
    TimeLoads(aState, [&] { return ReadXls(bytes); });
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

void BM_LoadXlsFile(benchmark::State& aState)
{
    const fs::path path = ScratchFile("load");
    SaveXlsFile(path, SampleWorkbook(static_cast<std::size_t>(aState.range(0))));
    TimeLoads(aState, [&] { return LoadXlsFile(path); });
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

void BM_ReadXlsOneSharedString(benchmark::State& aState)
{
    const std::string bytes = WriteXls(SharedStringWorkbook(static_cast<std::size_t>(aState.range(0))));
    std::size_t modelBytes = 0;
    TimeLoads(aState, [&] {
        WorkbookData workbook = ReadXls(bytes);
        modelBytes = workbook.sheets[0].cells.AllocatedBytes() + workbook.texts.BufferBytes();
        return workbook;
    });
    aState.counters["model_bytes_per_cell"] = static_cast<double>(modelBytes) / static_cast<double>(aState.range(0));
    aState.counters["file_bytes_per_cell"] = static_cast<double>(bytes.size()) / static_cast<double>(aState.range(0));
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
}

void BM_LoadXlsFileOfFormulas(benchmark::State& aState)
{
    const fs::path path = ScratchFile("formulas");
    SaveXlsFile(path, FormulaWorkbook(static_cast<std::size_t>(aState.range(0))));
    TimeLoads(aState, [&] { return LoadXlsFile(path); });
    fs::remove(path);
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}

void BM_ReadXlsSharedFormula(benchmark::State& aState)
{
    const std::string bytes = SharedFormulaFile(static_cast<std::uint16_t>(aState.range(0)));
    TimeLoads(aState, [&] { return ReadXls(bytes); });
    aState.counters["file_bytes"] = static_cast<double>(bytes.size());
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
}

void BM_ReadXlsNestedFormulas(benchmark::State& aState)
{
    const std::string bytes = NestedFormulaFile(20000, static_cast<int>(aState.range(0)));
    TimeLoads(aState, [&] { return ReadXls(bytes); });
    aState.counters["file_bytes"] = static_cast<double>(bytes.size());
    aState.SetItemsProcessed(aState.iterations() * 20000);
}

BENCHMARK(BM_WriteXls)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveXlsFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXls)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXlsFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsOneSharedString)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXlsFileOfFormulas)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsSharedFormula)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsNestedFormulas)->Arg(10)->Arg(60)->Arg(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (const auto& [option, workbook] :
         {std::pair{"--write-sample=", &SampleWorkbook}, std::pair{"--write-shared-sample=", &SharedStringWorkbook},
          std::pair{"--write-formula-sample=", &FormulaWorkbook}}) {
        if (argc >= 2 && std::strncmp(argv[1], option, std::strlen(option)) == 0) {
            const std::size_t cells = argc >= 3 ? std::stoul(argv[2]) : 100000;
            SaveXlsFile(argv[1] + std::strlen(option), workbook(cells));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
