#include <sys/resource.h>
// Value writes and reads, formula recalculation, and saving, loading and opening workbooks, each
// through raw IDispatch::Invoke on the in-process server reached by CoCreateInstance.
//
// "--open-file=PATH" gives OpenFile the file to open (scripts/bench-xls-vs-python.sh passes the
// one python3-xlrd reads); "--open-peak=PATH" only opens that file once in a fresh process and
// prints how much memory the open took at its peak.

#include "Platform/Ole/Ole.h"
#include "tests/Support/ServerPrefix.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/SourceOrderCall.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;
using quillmark::test::RawVariant;
using quillmark::test::SourceOrderCall;

constexpr DISPID kValue = 6, kItem = 170, kAdd = 181, kCells = 238, kFormula = 261, kClose = 277, kQuit = 302,
                 kSheets = 485, kWorkbooks = 572, kOpen = 682, kSaveAs = 1925;

double gFormulaWriteAndReadNanoseconds = 0; // of the last run of FormulaWriteAndRead

// One call; arguments in source order. Aborts the run on failure: a benchmark of failing calls
// measures nothing.
void Invoke(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<VARIANT> anArgs, UniqueVariant& aResult)
{
    SourceOrderCall call(anArgs, aFlags);
    const HRESULT answer = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, call.Params(),
                                            aResult.ReleaseAndGetAddressOf(), nullptr, nullptr);
    if (answer != S_OK)
        throw std::runtime_error("Invoke failed: " + std::to_string(answer));
}

ComPtr<IDispatch> Object(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<VARIANT> anArgs = {})
{
    UniqueVariant result;
    Invoke(anObject, aMember, aFlags, std::move(anArgs), result);
    ComPtr<IDispatch> object;
    object.Attach(result->pdispVal);
    result->vt = VT_EMPTY;
    return object;
}

// A registered server, an application, a new workbook and its sheet, for one benchmark run.
class Session {
public:
    Session()
    {
        CoInitialize(nullptr);
        CLSID classId{};
        CLSIDFromProgID(u"Excel.Application", &classId);
        CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         application.ReleaseAndGetVoidAddressOf());
        workbooks = Object(application.Get(), kWorkbooks, DISPATCH_PROPERTYGET);
        workbook = Object(workbooks.Get(), kAdd, DISPATCH_METHOD);
        sheet = SheetOf(workbook.Get());
    }
    ~Session()
    {
        UniqueVariant ignored;
        Invoke(application.Get(), kQuit, DISPATCH_METHOD, {}, ignored);
        sheet = nullptr;
        workbook = nullptr;
        workbooks = nullptr;
        application = nullptr;
        CoUninitialize();
    }
    static ComPtr<IDispatch> SheetOf(IDispatch* aWorkbook)
    {
        const ComPtr<IDispatch> sheets = Object(aWorkbook, kSheets, DISPATCH_PROPERTYGET);
        return Object(sheets.Get(), kItem, DISPATCH_PROPERTYGET, {RawVariant::I4(1).Raw()});
    }
    ComPtr<IDispatch> Cell(LONG aRow, LONG aColumn) const
    {
        return Object(sheet.Get(), kCells, DISPATCH_PROPERTYGET,
                      {RawVariant::I4(aRow).Raw(), RawVariant::I4(aColumn).Raw()});
    }

    quillmark::test::ServerPrefix prefix;
    ComPtr<IDispatch> application;
    ComPtr<IDispatch> workbooks;
    ComPtr<IDispatch> workbook;
    ComPtr<IDispatch> sheet;
};

void ValueWrite(benchmark::State& aState)
{
    Session session;
    const ComPtr<IDispatch> cell = session.Cell(1, 1);
    UniqueVariant result;
    double value = 0;
    for (auto _ : aState)
        Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(value += 1).Raw()}, result);
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(ValueWrite);

void ValueRead(benchmark::State& aState)
{
    Session session;
    const ComPtr<IDispatch> cell = session.Cell(1, 1);
    UniqueVariant result;
    Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(10).Raw()}, result);
    for (auto _ : aState) {
        Invoke(cell.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
        benchmark::DoNotOptimize(result->dblVal);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(ValueRead);

// A write into one of 1000 cells, then a read of another: the cell map at work.
void ValueWriteReadAcrossCells(benchmark::State& aState)
{
    Session session;
    std::vector<ComPtr<IDispatch>> cells;
    for (LONG row = 1; row <= 1000; ++row)
        cells.push_back(session.Cell(row, 1 + row % 7));
    UniqueVariant result;
    std::size_t next = 0;
    for (auto _ : aState) {
        Invoke(cells[next].Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(static_cast<double>(next)).Raw()},
               result);
        Invoke(cells[(next + 500) % cells.size()].Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
        next = (next + 1) % cells.size();
    }
    aState.SetItemsProcessed(aState.iterations() * 2);
}
BENCHMARK(ValueWriteReadAcrossCells);

// Cells(row, column): the lookup that gives a range object.
void CellLookup(benchmark::State& aState)
{
    Session session;
    for (auto _ : aState)
        benchmark::DoNotOptimize(session.Cell(5, 3));
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(CellLookup);

// A formula written, then read with its recalculation.
void FormulaWriteAndRead(benchmark::State& aState)
{
    Session session;
    const ComPtr<IDispatch> a1 = session.Cell(1, 1);
    const ComPtr<IDispatch> b1 = session.Cell(1, 2);
    UniqueVariant result;
    Invoke(a1.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(1).Raw()}, result);
    const RawVariant formula = RawVariant::Text("=A1*2+1");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : aState) {
        Invoke(b1.Get(), kFormula, DISPATCH_PROPERTYPUT, {formula.Raw()}, result);
        Invoke(b1.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    gFormulaWriteAndReadNanoseconds = spent.count() / static_cast<double>(aState.iterations());
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(FormulaWriteAndRead);

// A chain of N formulas each on the one above; writing the first cell and reading the last
// recalculates all N.
void RecalculateChain(benchmark::State& aState)
{
    Session session;
    const LONG length = static_cast<LONG>(aState.range(0));
    UniqueVariant result;
    for (LONG row = 2; row <= length + 1; ++row) {
        const RawVariant formula = RawVariant::Text("=A" + std::to_string(row - 1) + "+1");
        Invoke(session.Cell(row, 1).Get(), kFormula, DISPATCH_PROPERTYPUT, {formula.Raw()}, result);
    }
    const ComPtr<IDispatch> first = session.Cell(1, 1);
    const ComPtr<IDispatch> last = session.Cell(length + 1, 1);
    double value = 0;
    for (auto _ : aState) {
        Invoke(first.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(value += 1).Raw()}, result);
        Invoke(last.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
    }
    aState.SetComplexityN(length);
    aState.SetItemsProcessed(aState.iterations() * length);
}
BENCHMARK(RecalculateChain)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

// A workbook of N cells (numbers and every tenth a text), written in columns of 100 rows.
void FillCells(Session& aSession, LONG aCount)
{
    UniqueVariant result;
    const RawVariant text = RawVariant::Text("label");
    for (LONG index = 0; index < aCount; ++index) {
        const ComPtr<IDispatch> cell = aSession.Cell(1 + index % 1000, 1 + index / 1000);
        if (index % 10 == 0)
            Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {text.Raw()}, result);
        else
            Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(index * 0.5).Raw()}, result);
    }
}

void SaveAs(benchmark::State& aState)
{
    Session session;
    FillCells(session, static_cast<LONG>(aState.range(0)));
    const RawVariant fileName = RawVariant::Text("c:\\Donnees\\bench.xls");
    UniqueVariant result;
    for (auto _ : aState)
        Invoke(session.workbook.Get(), kSaveAs, DISPATCH_METHOD, {fileName.Raw()}, result);
    aState.SetComplexityN(aState.range(0));
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
}
BENCHMARK(SaveAs)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void AddFromFile(benchmark::State& aState)
{
    Session session;
    FillCells(session, static_cast<LONG>(aState.range(0)));
    const RawVariant fileName = RawVariant::Text("c:\\Donnees\\bench.xls");
    UniqueVariant result;
    Invoke(session.workbook.Get(), kSaveAs, DISPATCH_METHOD, {fileName.Raw()}, result);
    for (auto _ : aState) {
        Invoke(session.workbooks.Get(), kAdd, DISPATCH_METHOD, {fileName.Raw()}, result);
        aState.PauseTiming();
        // Close the new workbook so that they do not pile up.
        const ComPtr<IDispatch> added = [&] {
            ComPtr<IDispatch> object;
            object.Attach(result->pdispVal);
            result->vt = VT_EMPTY;
            return object;
        }();
        UniqueVariant ignored;
        Invoke(added.Get(), 277 /* Close */, DISPATCH_METHOD, {}, ignored);
        aState.ResumeTiming();
    }
    aState.SetComplexityN(aState.range(0));
    aState.SetItemsProcessed(aState.iterations() * aState.range(0));
}
BENCHMARK(AddFromFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

std::filesystem::path gOpenFile; // from --open-file; empty: a file of 100,000 cells written by SaveAs

// The file to open, as c:\Donnees\open.xls of the session's prefix.
void PlaceFileToOpen(Session& aSession)
{
    const std::filesystem::path target = aSession.prefix.DonneesFolder() / "open.xls";
    if (!gOpenFile.empty()) {
        std::filesystem::copy_file(gOpenFile, target, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    FillCells(aSession, 100000);
    const RawVariant written = RawVariant::Text("c:\\Donnees\\written.xls");
    UniqueVariant result;
    Invoke(aSession.workbook.Get(), kSaveAs, DISPATCH_METHOD, {written.Raw()}, result);
    std::filesystem::copy_file(aSession.prefix.DonneesFolder() / "written.xls", target);
}

ComPtr<IDispatch> OpenPlacedFile(Session& aSession)
{
    const RawVariant fileName = RawVariant::Text("c:\\Donnees\\open.xls");
    return Object(aSession.workbooks.Get(), kOpen, DISPATCH_METHOD, {fileName.Raw()});
}

// Workbooks.Open of a file, as a client opens one; the workbook is closed outside the timing, as
// the comparison frees what python3-xlrd read outside its own. The page faults an open takes are
// counted: the allocator gives the freed workbook back to the system, so each open faults its
// memory in again, as the first open of a process does.
void OpenFile(benchmark::State& aState)
{
    Session session;
    PlaceFileToOpen(session);
    long faults = 0;
    for (auto _ : aState) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        ComPtr<IDispatch> opened = OpenPlacedFile(session);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        aState.PauseTiming();
        UniqueVariant ignored;
        Invoke(opened.Get(), kClose, DISPATCH_METHOD, {}, ignored);
        opened = nullptr; // the last reference: the workbook is freed here
        aState.ResumeTiming();
    }
    aState.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(aState.iterations());
}
BENCHMARK(OpenFile)->Unit(benchmark::kMillisecond);

// The same open, then one cell written that no formula reads, and read back: the write loads the
// workbook's formulas into the engine (compiled, their dependencies graphed), which an open alone
// leaves for later.
void OpenFileThenWriteACell(benchmark::State& aState)
{
    Session session;
    PlaceFileToOpen(session);
    for (auto _ : aState) {
        ComPtr<IDispatch> opened = OpenPlacedFile(session);
        const ComPtr<IDispatch> sheet = Session::SheetOf(opened.Get());
        const ComPtr<IDispatch> apart =
            Object(sheet.Get(), kCells, DISPATCH_PROPERTYGET, {RawVariant::I4(1).Raw(), RawVariant::I4(200).Raw()});
        UniqueVariant result;
        Invoke(apart.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(7).Raw()}, result);
        Invoke(apart.Get(), kValue, DISPATCH_PROPERTYGET, {}, result);
        aState.PauseTiming();
        Invoke(opened.Get(), kClose, DISPATCH_METHOD, {}, result);
        opened = nullptr;
        aState.ResumeTiming();
    }
}
BENCHMARK(OpenFileThenWriteACell)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); 0 where there is none.
std::size_t StatusBytes(const char* aField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(aField, 0) == 0)
            return std::stoul(line.substr(std::strlen(aField))) * 1024;
    return 0;
}

// The resident memory an open added at its peak: the peak is reset to the current size first.
int PrintOpenPeak()
{
    Session session;
    PlaceFileToOpen(session);
    if (!(std::ofstream("/proc/self/clear_refs") << "5").flush()) {
        std::fprintf(stderr, "ServerInvokeBenchmark: the peak memory cannot be reset here\n");
        return 1;
    }
    const std::size_t before = StatusBytes("VmRSS:");
    const ComPtr<IDispatch> opened = OpenPlacedFile(session);
    const std::size_t peak = StatusBytes("VmHWM:");
    std::printf("open peak bytes: %zu\n", peak > before ? peak - before : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool peakOnly = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--open-file=", 0) == 0)
            gOpenFile = argument.substr(std::strlen("--open-file="));
        else if (argument.rfind("--open-peak=", 0) == 0) {
            gOpenFile = argument.substr(std::strlen("--open-peak="));
            peakOnly = true;
        } else
            arguments.push_back(argv[i]);
    }
    if (peakOnly)
        return PrintOpenPeak();
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gFormulaWriteAndReadNanoseconds > 0)
        std::printf("formula write plus read through the server: %.2f us (goal: under 2 us)\n",
                    gFormulaWriteAndReadNanoseconds / 1000);
    return 0;
}
