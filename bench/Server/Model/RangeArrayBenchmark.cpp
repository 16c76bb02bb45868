// A 1,000 x 100 block of numbers moved through Range.Value as one 2-D array, written and read
// back, beside the same 100,000 cells written and read one Cells(r, c).Value at a time, all
// through raw IDispatch::Invoke on the in-process server. Prints each array call's time against
// the goal (20 ms) and the ratio to the cell-by-cell way.

#include "Platform/Ole/Ole.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/SourceOrderCall.h"
#include "tests/Support/ServerPrefix.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueSafeArray;
using quillmark::ole::UniqueVariant;
using quillmark::test::RawVariant;
using quillmark::test::SourceOrderCall;

// Members are called directly by these ids, with no GetIDsOfNames lookup, so they must match the
// ids the server answers to.
constexpr DISPID kValue = 6, kClearContents = 113, kAdd = 181, kRange = 197, kCells = 238, kQuit = 302,
                 kWorksheets = 494, kWorkbooks = 572;
// Session names the same block as the text "A1:CV1000", where CV is column 3 * 26 + 22 = 100.
// Change the sizes and the text together.
constexpr LONG kRows = 1000;
constexpr LONG kColumns = 100;

// One call; arguments in source order. A failing call ends the run: it would measure nothing.
void Invoke(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<VARIANT> anArgs, UniqueVariant& aResult)
{
    // IDispatch::Invoke expects its arguments last first, so the source-order list goes through
    // SourceOrderCall.
    SourceOrderCall call(anArgs, aFlags);
    const HRESULT answer = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, call.Params(),
                                            aResult.ReleaseAndGetAddressOf(), nullptr, nullptr);
    // Anything but S_OK counts as a failure here, including other success codes.
    if (answer != S_OK)
        throw std::runtime_error("Invoke failed: " + std::to_string(answer));
}

// Calls a member that answers with an object and hands that object to the caller; not meant for
// members that return plain values.
ComPtr<IDispatch> Object(IDispatch* anObject, DISPID aMember, std::vector<VARIANT> anArgs = {})
{
    UniqueVariant result;
    Invoke(anObject, aMember, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(anArgs), result);
    ComPtr<IDispatch> object;
    // Attach takes over the reference the result already holds, without adding one. The variant is
    // then marked empty so that its own cleanup does not release the same reference again.
    object.Attach(result->pdispVal);
    result->vt = VT_EMPTY;
    return object;
}

// The numbers as a script builds them: a rows x columns VARIANT array indexed from 1.
UniqueSafeArray Numbers()
{
    // Each bound is a count followed by the lower index, so both dimensions run from 1, as
    // Range.Value arrays do.
    SAFEARRAYBOUND bounds[2] = {{kRows, 1}, {kColumns, 1}};
    UniqueSafeArray array(SafeArrayCreate(VT_VARIANT, 2, bounds));
    void* data = nullptr;
    SafeArrayAccessData(array.Get(), &data);
    auto* cells = static_cast<VARIANT*>(data);
    // A SAFEARRAY's first dimension varies fastest in memory, so this fills column by column:
    // index 1 is element (2, 1) with 0.5, and index 1,000 is element (1, 2) with 500.
    for (LONG index = 0; index < kRows * kColumns; ++index) {
        cells[index].vt = VT_R8;
        cells[index].dblVal = index * 0.5;
    }
    // Must match the access call above: an array that is still locked cannot be destroyed.
    SafeArrayUnaccessData(array.Get());
    return array;
}

// One running application with a new workbook, for one benchmark function. It keeps the first
// sheet for the cell-by-cell way and the whole block for the array way, so neither lookup is
// timed.
class Session {
public:
    Session()
    {
        CoInitialize(nullptr);
        CLSID classId{};
        CLSIDFromProgID(OLESTR("Excel.Application"), &classId);
        // The server is loaded into this process, so the measured calls carry no cross-process
        // cost.
        CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         application.ReleaseAndGetVoidAddressOf());
        // The workbooks collection and the workbook are needed only to reach the sheet; their
        // references end with the constructor.
        const ComPtr<IDispatch> workbooks = Object(application.Get(), kWorkbooks);
        const ComPtr<IDispatch> workbook = Object(workbooks.Get(), kAdd);
        sheet = Object(workbook.Get(), kWorksheets, {RawVariant::I4(1).Raw()});
        block = Object(sheet.Get(), kRange, {RawVariant::Text("A1:CV1000").Raw()});
    }
    ~Session()
    {
        // The range and sheet are let go before Quit, and the application after it. All must be
        // released by hand here: the members' own destructors run after this body, when
        // CoUninitialize has already been called.
        block = nullptr;
        sheet = nullptr;
        UniqueVariant ignored;
        Invoke(application.Get(), kQuit, DISPATCH_METHOD, {}, ignored);
        application = nullptr;
        CoUninitialize();
    }

    // Declared first, so it is set up before the constructor body looks for the server and torn
    // down after everything else is gone.
    quillmark::test::ServerPrefix prefix;
    ComPtr<IDispatch> application;
    ComPtr<IDispatch> sheet;
    ComPtr<IDispatch> block;
};

// aIntoEmpty: each write lands in empty cells (cleared outside the timing), else over the last one.
void ArrayWrite(benchmark::State& aState, bool aIntoEmpty)
{
    Session session;
    const UniqueSafeArray numbers = Numbers();
    // A plain VARIANT that only borrows the array: nothing clears it, and numbers stays the owner
    // and must outlive the calls.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = numbers.Get(); // the caller's array: Invoke only reads it
    UniqueVariant ignored;
    for (auto _ : aState) {
        if (aIntoEmpty) {
            // Emptying the block is preparation, so the clock stands still during it.
            aState.PauseTiming();
            Invoke(session.block.Get(), kClearContents, DISPATCH_METHOD, {}, ignored);
            aState.ResumeTiming();
        }
        // The braces copy the VARIANT structure, not the 100,000 elements, so every call passes
        // the same array.
        Invoke(session.block.Get(), kValue, DISPATCH_PROPERTYPUT, {value}, ignored);
    }
    aState.SetItemsProcessed(aState.iterations() * kRows * kColumns);
}

void ArrayRead(benchmark::State& aState)
{
    Session session;
    const UniqueSafeArray numbers = Numbers();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = numbers.Get();
    UniqueVariant result;
    // Fills the block once, untimed, so that the reads have numbers to return.
    Invoke(session.block.Get(), kValue, DISPATCH_PROPERTYPUT, {value}, result);
    for (auto _ : aState) {
        Invoke(session.block.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
        benchmark::DoNotOptimize(result->parray);
    }
    // Checks the last read only. The answer must be an array of VARIANTs, as scripts receive it;
    // an array of another element type would be reported as an error too.
    if (result->vt != (VT_ARRAY | VT_VARIANT))
        aState.SkipWithError("the read gave no array");
    aState.SetItemsProcessed(aState.iterations() * kRows * kColumns);
}

// for r, for c: ws.Cells(r, c).Value = x: two calls a cell.
void CellByCellWrite(benchmark::State& aState)
{
    Session session;
    UniqueVariant ignored;
    for (auto _ : aState)
        for (LONG row = 1; row <= kRows; ++row)
            for (LONG column = 1; column <= kColumns; ++column) {
                // The lookup is part of what is measured, since a script makes it for each cell.
                // With the write that follows, one iteration makes 200,000 calls.
                const ComPtr<IDispatch> cell =
                    Object(session.sheet.Get(), kCells, {RawVariant::I4(row).Raw(), RawVariant::I4(column).Raw()});
                Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(row * 0.5 + column).Raw()}, ignored);
            }
    aState.SetItemsProcessed(aState.iterations() * kRows * kColumns);
}

void CellByCellRead(benchmark::State& aState)
{
    // The block is filled through one array write before the loop, so preparing the cells does not
    // take 100,000 single writes.
    Session session;
    const UniqueSafeArray numbers = Numbers();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = numbers.Get();
    UniqueVariant result;
    Invoke(session.block.Get(), kValue, DISPATCH_PROPERTYPUT, {value}, result);
    double sum = 0;
    for (auto _ : aState)
        for (LONG row = 1; row <= kRows; ++row)
            for (LONG column = 1; column <= kColumns; ++column) {
                const ComPtr<IDispatch> cell =
                    Object(session.sheet.Get(), kCells, {RawVariant::I4(row).Raw(), RawVariant::I4(column).Raw()});
                Invoke(cell.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
                // The cells hold the doubles written above, so dblVal is the live field. Adding
                // them up gives every read a use that the compiler cannot drop.
                sum += result->dblVal;
            }
    benchmark::DoNotOptimize(sum);
    aState.SetItemsProcessed(aState.iterations() * kRows * kColumns);
}

// Collects the wall time per iteration of each run (medians with repetitions), for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Notes the times and then passes the runs on, so the usual console table still appears.
    void ReportRuns(const std::vector<Run>& aRuns) override
    {
        for (const Run& run : aRuns) {
            // The run's name without any aggregate suffix, so a median and the plain runs behind
            // it share one key. Of several plain runs, the last one stays.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                mMedians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                mTimes[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(aRuns);
    }

    void PrintRatio(const std::string& anArray, const std::string& aCellByCell) const
    {
        // Both times are in the unit set at registration, so the benchmarks compared here must be
        // registered in milliseconds.
        const double array = TimeOf(anArray);
        const double cells = TimeOf(aCellByCell);
        // Zero means that the benchmark did not run, for example because a filter left it out;
        // then there is nothing to compare.
        if (array <= 0 || cells <= 0)
            return;
        // The ratio is the cell-by-cell time over the array time: 500 ms against 10 ms prints
        // 50.0x.
        std::printf("%-19s %8.2f ms (goal < 20 ms: %s)   %-15s %9.2f ms   ratio %.1fx faster\n", anArray.c_str(), array,
                    array < 20 ? "met" : "NOT met", aCellByCell.c_str(), cells, cells / array);
    }

private:
    double TimeOf(const std::string& aName) const
    {
        // A median is taken when repetitions gave one, since it is less swayed by a single slow
        // run.
        if (const auto median = mMedians.find(aName); median != mMedians.end())
            return median->second;
        const auto time = mTimes.find(aName);
        return time == mTimes.end() ? 0 : time->second;
    }

    std::map<std::string, double> mTimes;
    std::map<std::string, double> mMedians;
};

} // namespace

int main(int argc, char** argv)
{
    // These names are also the keys PrintRatio looks up below; a name changed in only one place
    // makes its line vanish without an error.
    benchmark::RegisterBenchmark("ArrayWrite", ArrayWrite, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ArrayWriteIntoEmpty", ArrayWrite, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ArrayRead", ArrayRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CellByCellWrite", CellByCellWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CellByCellRead", CellByCellRead)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so whatever is left is a mistake, and the
    // program stops before the long runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // The reporter has to be passed in here, as the ratios come from the times it collects during
    // the run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n1,000 x 100 numbers through Range.Value, against the same cells one Cells(r, c).Value at a time:\n");
    reporter.PrintRatio("ArrayWrite", "CellByCellWrite");
    reporter.PrintRatio("ArrayWriteIntoEmpty", "CellByCellWrite");
    reporter.PrintRatio("ArrayRead", "CellByCellRead");
    benchmark::Shutdown();
    return 0;
}
