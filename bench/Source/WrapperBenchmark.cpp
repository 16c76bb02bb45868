// The cost of the wrappers over a raw IDispatch::Invoke on the same server object: a read of
// TRange.Value and a write of TFont.Size, with the diagnostics log inactive, against the
// substitute server registered in a temporary prefix. Prints the ratio of each pair and the
// memory one Cells wrapper costs its sheet.
//
//   WrapperBenchmark [--server-module=PATH] [benchmark options]
// Without the option the module is looked for where the build puts it (../../Server/ from
// this program).

#include "Source/Diagnostics/Diagnostics.h"
#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "tests/Support/ModuleRegistration.h"
#include "tests/Support/PrefixSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quillmark::ole::ComPtr;
namespace fs = std::filesystem;

constexpr const char* ServerModuleOption = "--server-module=";

// A temporary prefix with the server module registered in it; removed at the end.
class RegisteredServer {
public:
    explicit RegisteredServer(const fs::path& aModule) { quillmark::test::RegisterServerModule(aModule); }
    RegisteredServer(const RegisteredServer&) = delete;
    RegisteredServer& operator=(const RegisteredServer&) = delete;

private:
    // Declared in this order so that the setting is restored before the folder goes.
    quillmark::test::TTemporaryDirectory FFolder{"quillmark-bench"};
    quillmark::test::TPrefixSetting FSetting{FFolder.Path()};
};

// One started application and the objects the benchmarks use, shared by all of them.
struct Session {
    TExcelApplication Application{nullptr};
    TSheet* Sheet = nullptr;
    TRange* Cell = nullptr;
    TFont* Font = nullptr;
};

Session* TheSession = nullptr;

// A property get or put with the arguments the invoke core builds, made by hand.
HRESULT RawGet(IDispatch& anObject, DISPID aDispId, VARIANT& aResult)
{
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    EXCEPINFO exception{};
    UINT argErr = 0;
    return anObject.Invoke(aDispId, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &params, &aResult,
                           &exception, &argErr);
}

HRESULT RawPut(IDispatch& anObject, DISPID aDispId, VARIANT& aValue)
{
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&aValue, &named, 1, 1};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argErr = 0;
    const HRESULT answer = anObject.Invoke(aDispId, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                                           &result, &exception, &argErr);
    VariantClear(&result);
    return answer;
}

void RangeValueReadWrapper(benchmark::State& aState)
{
    for (auto _ : aState) {
        OleVariant value = TheSession->Cell->GetValue();
        benchmark::DoNotOptimize(value);
    }
}

void RangeValueReadRaw(benchmark::State& aState)
{
    IDispatch& cell = *TheSession->Cell->GetDispatch();
    for (auto _ : aState) {
        VARIANT value;
        VariantInit(&value);
        if (RawGet(cell, ExcelUtilities::DISPID_VALUE, value) != S_OK)
            aState.SkipWithError("Value read failed");
        benchmark::DoNotOptimize(value);
        VariantClear(&value);
    }
}

void FontSizeWriteWrapper(benchmark::State& aState)
{
    for (auto _ : aState)
        TheSession->Font->SetSize(20);
}

void FontSizeWriteRaw(benchmark::State& aState)
{
    IDispatch& font = *TheSession->Font->GetDispatch();
    for (auto _ : aState) {
        VARIANT size;
        VariantInit(&size);
        size.vt = VT_I4;
        size.lVal = 20;
        if (RawPut(font, ExcelUtilities::DISPID_SIZE, size) != S_OK)
            aState.SkipWithError("Size write failed");
    }
}

BENCHMARK(RangeValueReadWrapper);
BENCHMARK(RangeValueReadRaw);
BENCHMARK(FontSizeWriteWrapper);
BENCHMARK(FontSizeWriteRaw);

// Shows every run as usual and keeps the time per iteration for the ratios: of the single run,
// or the median when repetitions are asked for.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so saved output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& aRuns) override
    {
        ConsoleReporter::ReportRuns(aRuns);
        for (const Run& run : aRuns) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                FTimes[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    void PrintRatio(const std::string& aWrapper, const std::string& aRaw) const
    {
        const auto wrapper = FTimes.find(aWrapper);
        const auto raw = FTimes.find(aRaw);
        if (wrapper == FTimes.end() || raw == FTimes.end() || raw->second.Real <= 0 || raw->second.Cpu <= 0)
            return;
        // CPU time as well: on a loaded machine the real time also counts other processes.
        std::printf("ratio %s / %s = %.2f real, %.2f CPU (goal <= 1.50)\n", aWrapper.c_str(), aRaw.c_str(),
                    wrapper->second.Real / raw->second.Real, wrapper->second.Cpu / raw->second.Cpu);
    }

private:
    struct Times {
        double Real;
        double Cpu;
    };
    std::map<std::string, Times> FTimes;
};

// In use on the heap, the large blocks glibc maps on their own (a long owner list) included.
std::size_t AllocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What one Cells wrapper costs its sheet: the object and the owner's list slot, as the heap
// counts them; and what one Cells call costs in all, server side included (in-process).
void PrintCellsMemory(Session& aSession)
{
    constexpr int Count = 10000;
    TSheet& sheet = *aSession.Sheet;
    IDispatch* cell = aSession.Cell->GetDispatch();

    TSheet wrappersOnly(nullptr, sheet.GetDispatch());
    const std::size_t beforeWrappers = AllocatedBytes();
    for (int index = 0; index < Count; ++index)
        CreateOwned<TRange>(wrappersOnly, cell);
    const std::size_t wrapperBytes = AllocatedBytes() - beforeWrappers;

    const std::size_t beforeCells = AllocatedBytes();
    for (int index = 0; index < Count; ++index)
        sheet.Cells(1 + index % 100, 1);
    const std::size_t cellsBytes = AllocatedBytes() - beforeCells;

    std::printf("memory: sizeof(TRange) = %zu bytes; heap per Cells wrapper (object + owner slot) = %.1f bytes; "
                "heap per Cells call with the in-process server's range object = %.1f bytes (%d calls)\n",
                sizeof(TRange), static_cast<double>(wrapperBytes) / Count, static_cast<double>(cellsBytes) / Count,
                Count);
}

fs::path ServerModule(int& argc, char** argv)
{
    fs::path module = fs::read_symlink("/proc/self/exe").parent_path() / "../../Server/libWorkbookServer.so";
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.rfind(ServerModuleOption, 0) == 0) {
            module = argument.substr(std::string(ServerModuleOption).size());
            for (int rest = index; rest + 1 < argc; ++rest)
                argv[rest] = argv[rest + 1];
            --argc;
            break;
        }
    }
    return fs::weakly_canonical(module);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path module = ServerModule(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (!fs::exists(module)) {
        std::fprintf(stderr, "the substitute server module %s is not built; nothing measured\n", module.c_str());
        return 1;
    }
    SetDiagnosticsActive(false);
    std::printf("server: %s; diagnostics log %s\n", module.c_str(), LogWanted() ? "wanted" : "inactive");

    const RegisteredServer registered(module);
    CoInitialize(nullptr);
    int status = 0;
    try {
        auto session = std::make_unique<Session>();
        session->Application.SetActive(true);
        TWorkBook* workbook = session->Application.GetWorkbooks()->Add();
        session->Sheet = workbook->Sheets()->Sheet(OleVariant::FromString("Sheet1"));
        session->Cell = session->Sheet->Cells(1, 1);
        session->Cell->SetValue(OleVariant::FromInt32(10));
        session->Font = session->Cell->GetFont();
        TheSession = session.get();

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio("RangeValueReadWrapper", "RangeValueReadRaw");
        reporter.PrintRatio("FontSizeWriteWrapper", "FontSizeWriteRaw");
        PrintCellsMemory(*session);

        TheSession = nullptr;
        session->Application.Quit();
    } catch (const std::exception& anError) {
        std::fprintf(stderr, "benchmark failed: %s\n", anError.what());
        status = 1;
    }
    CoUninitialize();
    benchmark::Shutdown();
    return status;
}
