// Recalculation measured on the engine and the workbook's own cell store: a chain of dependent
// cells from 10 to a million long (the per-cell cost should stay flat: within 2x from 1,000 to
// 1,000,000, and 100,000 cells under 50 ms), and a SUM over 10,000 cells. The ratios are printed
// at the end, from the same run.

#include "Server/Calc/CalcEngine.h"
#include "Server/Formula/Parser.h"
#include "Server/Model/DocumentCells.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace wbs;

// Filled by RecalculateChain, keyed by chain length, and read by main after the runs. The library
// may call a benchmark several times for one length while it settles on an iteration count; each
// call overwrites the entry, so the last one counts.
std::map<long, double> gChainNanosecondsPerCell;
std::map<long, double> gFlatChainNanosecondsPerCell;

// A store of one dense array per column, to tell the engine's own cost from the workbook store's:
// the chain's cells are all numbers.
class FlatCells final : public calc::CellAccess {
public:
    // There is a single sheet, so every name resolves to index 0 and the sheet argument of the
    // other methods is ignored.
    std::uint32_t SheetCount() const override { return 1; }
    std::optional<std::uint32_t> FindSheet(std::string_view) const override { return 0; }
    calc::CellView Value(std::uint32_t, CellAddress aCell) const override
    {
        // Columns lie one after the other, kMaxRows slots each: row 5 of column 1 is slot kMaxRows
        // + 5. The column is widened to size_t before the multiplication. A slot past the end
        // gives a default view, but a slot skipped while the vector grew reads as 0.
        const std::size_t at = std::size_t{aCell.column} * kMaxRows + aCell.row;
        return at < mValues.size() ? calc::CellView{mValues[at]} : calc::CellView{};
    }
    // Visits nothing, so a formula over a range cannot be measured on this store. The chain's
    // formulas name single cells only.
    void VisitValues(std::uint32_t, const CellArea&,
                     const std::function<void(CellAddress, const calc::CellView&)>&) const override
    {}
    void StoreResult(std::uint32_t, CellAddress aCell, CellValue aResult) override
    {
        // Any result other than a number throws here, which ends the run instead of timing a chain
        // of errors.
        Set(aCell, std::get<double>(aResult));
    }
    void Set(CellAddress aCell, double aValue)
    {
        const std::size_t at = std::size_t{aCell.column} * kMaxRows + aCell.row;
        // Grows just far enough to hold the slot. The chain is filled in link order, so its slots
        // follow each other without gaps.
        if (at >= mValues.size())
            mValues.resize(at + 1);
        mValues[at] = aValue;
    }

private:
    std::vector<double> mValues;
};

// Turns a zero-based row and column into the text a formula uses; row 0, column 0 is "A1".
std::string A1(std::uint32_t aRow, std::uint32_t aColumn)
{
    std::string letters;
    // Letters count from A = 1 with no zero digit, hence the "- 1" before both the remainder and
    // the division. Column 25 gives "Z"; column 26 starts at 27, yields 'A', goes on with 26 / 26
    // = 1 and yields another 'A', so "AA".
    for (std::uint32_t number = aColumn + 1; number > 0; number = (number - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (number - 1) % 26));
    return letters + std::to_string(aRow + 1);
}

// Link number to cell: down a column, then on at the top of the next, so link kMaxRows is B1. This
// is the same order as the slots of FlatCells, which makes a link's number its slot there.
CellAddress ChainCell(std::uint32_t aLink) { return CellAddress{aLink % kMaxRows, aLink / kMaxRows}; }

// The workbook's data, the cell store built on it and the engine built on that store. The members
// are destroyed in reverse order, so the engine goes before the store and the store before the
// data; keep them declared this way.
struct Book {
    WorkbookData data;
    std::unique_ptr<DocumentCells> cells;
    std::unique_ptr<calc::CalcEngine> engine;

    Book()
    {
        // The first sheet, which the setters below address as index 0.
        data.AddSheet("Sheet1");
        cells = std::make_unique<DocumentCells>(data);
        engine = std::make_unique<calc::CalcEngine>(*cells);
    }
    void SetConstant(CellAddress aCell, double aValue)
    {
        // Both halves are needed: the data takes the value, while the engine is told only which
        // cell changed.
        data.SetValue(0, aCell, aValue);
        engine->SetConstant(0, aCell);
    }
    void SetFormula(CellAddress aCell, const std::string& aText)
    {
        // The data keeps the formula's text and the engine gets the parsed tree, so the two must
        // come from the same string.
        data.SetFormula(0, aCell, aText);
        engine->SetFormula(0, aCell, formula::ParseFormula(aText));
    }
};

// A1 is a constant; every further cell adds 1 to the one before, down column A, then B...
void RecalculateChain(benchmark::State& aState)
{
    const auto length = static_cast<std::uint32_t>(aState.range(0));
    Book book;
    book.SetConstant(ChainCell(0), 1.0);
    for (std::uint32_t link = 1; link < length; ++link) {
        const CellAddress previous = ChainCell(link - 1);
        book.SetFormula(ChainCell(link), "=" + A1(previous.row, previous.column) + "+1");
    }
    // The first calculation stays outside the measurement, so the loop times recalculating a chain
    // that already has its results.
    book.engine->Calculate();
    double value = 1;
    std::chrono::nanoseconds total{};
    for (auto _ : aState) {
        // A new value each time, so the whole chain has to change. Only Calculate lies between the
        // two clock readings; the time the library itself reports includes this write as well.
        book.SetConstant(ChainCell(0), ++value);
        const auto start = std::chrono::steady_clock::now();
        const std::size_t calculated = book.engine->Calculate();
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(calculated);
    }
    // The first cell holds value and each further link adds 1: with a length of 10 and a value of
    // 3 the last cell must be 12. Reading it from the data also shows that the results reached the
    // workbook.
    if (std::get<double>(book.data.ValueAt(0, ChainCell(length - 1))) != value + length - 1)
        aState.SkipWithError("the chain's last cell is wrong");
    // Total time over iterations and then over length: 100,000 ns for 2 iterations of 1,000 cells
    // is 50 ns per cell.
    const double perCell = static_cast<double>(total.count()) / static_cast<double>(aState.iterations()) / length;
    gChainNanosecondsPerCell[aState.range(0)] = perCell;
    aState.counters["ns_per_cell"] = perCell;
    aState.SetItemsProcessed(aState.iterations() * length);
}
// main looks its figures up by these exact lengths; if one is changed here, the lines that need it
// are no longer printed.
BENCHMARK(RecalculateChain)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same chain and the same measurement as RecalculateChain, but without WorkbookData and
// DocumentCells, so the difference between the two is the workbook store's share.
void RecalculateChainOnFlatStore(benchmark::State& aState)
{
    const auto length = static_cast<std::uint32_t>(aState.range(0));
    FlatCells cells;
    calc::CalcEngine engine(cells);
    cells.Set(ChainCell(0), 1.0);
    for (std::uint32_t link = 1; link < length; ++link) {
        const CellAddress previous = ChainCell(link - 1);
        engine.SetFormula(0, ChainCell(link), formula::ParseFormula("=" + A1(previous.row, previous.column) + "+1"));
    }
    engine.Calculate();
    double value = 1;
    std::chrono::nanoseconds total{};
    for (auto _ : aState) {
        cells.Set(ChainCell(0), ++value);
        // FlatCells knows nothing of the engine, so the engine has to be told of the changed cell
        // separately, after the store has the new value.
        engine.SetConstant(0, ChainCell(0));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.Calculate());
        total += std::chrono::steady_clock::now() - start;
    }
    if (std::get<double>(ToValue(cells.Value(0, ChainCell(length - 1)))) != value + length - 1)
        aState.SkipWithError("the chain's last cell is wrong");
    const double perCell = static_cast<double>(total.count()) / static_cast<double>(aState.iterations()) / length;
    gFlatChainNanosecondsPerCell[aState.range(0)] = perCell;
    aState.counters["ns_per_cell"] = perCell;
    aState.SetItemsProcessed(aState.iterations() * length);
}
BENCHMARK(RecalculateChainOnFlatStore)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// B1 sums A1:A10000; one input changes per iteration.
void SumFanIn(benchmark::State& aState)
{
    // Must agree with the range written out in the formula below.
    constexpr std::uint32_t kCells = 10000;
    Book book;
    for (std::uint32_t row = 0; row < kCells; ++row)
        book.SetConstant({row, 0}, 1.0);
    book.SetFormula({0, 1}, "=SUM(A1:A10000)");
    book.engine->Calculate();
    std::uint32_t row = 0;
    for (auto _ : aState) {
        book.SetConstant({row, 0}, 2.0);
        // Wraps to row 0 after the last input, so the write always lands inside the summed range.
        row = (row + 1) % kCells;
        benchmark::DoNotOptimize(book.engine->Calculate());
    }
    // Counts the cells summed, not the one cell written, so the rate is per input of the SUM.
    aState.SetItemsProcessed(aState.iterations() * kCells);
}
BENCHMARK(SumFanIn)->Unit(benchmark::kMicrosecond);

// Filled by RewriteSharedReferences, keyed by the number of formulas.
std::map<long, double> gRewriteNanosecondsPerFormula;

// N formulas down column C that all read one range and one cell, written again as a script run
// twice writes them, and recalculated: replacing a formula must not cost more the more formulas
// share its references.
void RewriteSharedReferences(benchmark::State& aState)
{
    const auto count = static_cast<std::uint32_t>(aState.range(0));
    Book book;
    for (std::uint32_t row = 0; row < 10; ++row)
        book.SetConstant({row, 0}, 1.0);
    book.SetConstant({0, 1}, 2.0);
    const std::string text = "=SUM($A$1:$A$10)+$B$1";
    // Parsed once, outside the timing: the measured cost is storing the text, replacing the
    // formula in the engine and recalculating.
    const formula::SyntaxTree tree = formula::ParseFormula(text);
    const auto write = [&] {
        for (std::uint32_t row = 0; row < count; ++row) {
            book.data.SetFormula(0, {row, 2}, text);
            book.engine->SetFormula(0, {row, 2}, tree);
        }
        book.engine->Calculate();
    };
    // Puts the formulas in place first, so every timed write replaces an existing formula.
    write();
    std::chrono::nanoseconds total{};
    for (auto _ : aState) {
        const auto start = std::chrono::steady_clock::now();
        write();
        total += std::chrono::steady_clock::now() - start;
    }
    // Ten cells of 1 plus the 2 in B1 make 12; the last row stands for the whole column.
    if (std::get<double>(book.data.ValueAt(0, {count - 1, 2})) != 12.0)
        aState.SkipWithError("a rewritten formula is wrong");
    const double perFormula = static_cast<double>(total.count()) / static_cast<double>(aState.iterations()) / count;
    gRewriteNanosecondsPerFormula[aState.range(0)] = perFormula;
    aState.counters["ns_per_formula"] = perFormula;
    aState.SetItemsProcessed(aState.iterations() * count);
}
// main compares the smallest and the largest of these counts, so both must stay.
BENCHMARK(RewriteSharedReferences)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& perCell = gChainNanosecondsPerCell;
    // A run filtered from the command line may leave lengths out, and at() throws for a missing
    // key, so each line is printed only when all its figures exist.
    if (perCell.count(1000) && perCell.count(1000000))
        std::printf("chain: per-cell cost at 1,000,000 / at 1,000 = %.2f (goal: at most 2)\n",
                    perCell.at(1000000) / perCell.at(1000));
    // Nanoseconds per cell back to milliseconds for the whole chain: 300 ns per cell is 30 ms.
    if (perCell.count(100000))
        std::printf("chain: 100,000 cells recalculate in %.1f ms (goal: under 50 ms)\n",
                    perCell.at(100000) * 100000 / 1e6);
    if (perCell.count(10) && perCell.count(1000))
        std::printf("chain: per-cell cost at 1,000 / at 10 = %.2f\n", perCell.at(1000) / perCell.at(10));
    const auto& flat = gFlatChainNanosecondsPerCell;
    if (flat.count(1000) && flat.count(1000000))
        std::printf("chain on a flat store (the engine alone): per-cell cost at 1,000,000 / at 1,000 = %.2f\n",
                    flat.at(1000000) / flat.at(1000));
    const auto& rewrite = gRewriteNanosecondsPerFormula;
    if (rewrite.count(1000) && rewrite.count(60000))
        std::printf("rewriting formulas that share references: per-formula cost at 60,000 / at 1,000 = %.2f\n",
                    rewrite.at(60000) / rewrite.at(1000));
    // The goals are printed, not enforced: missing one does not change the exit code.
    return 0;
}
