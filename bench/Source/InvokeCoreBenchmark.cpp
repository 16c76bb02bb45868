// The cost of the invoke core: GetProperty(aDispID) and the single-value PutProperty against
// a raw IDispatch::Invoke with the same arguments on the same lean fake object, with the
// diagnostics log inactive and active. Prints the ratios of each pair at the end.

#include "Source/Diagnostics/Diagnostics.h"
#include "Source/ExcelUtilities/DispComponent.h"
#include "tests/Support/TestComObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using quillmark::ole::ComPtr;

// Times the same property read and write along two paths: by hand through IDispatch::Invoke, and
// through a TDispComponent wrapped around the same kind of object. Each benchmark sets the log
// state and creates its own object before its loop, so neither is timed. RatioReporter gathers the
// CPU times while the benchmarks run, and main asks it for the quotients afterwards. The names
// registered in main are the keys that join the two steps.
constexpr DISPID ValueDispId = 6;

// Answers every call at once: a VT_I4 for a read, the argument taken for a write.
class LeanDispatch final : public quillmark::test::TestDispatchObject {
public:
    static ComPtr<IDispatch> Create()
    {
        ComPtr<IDispatch> object;
        object.Attach(new LeanDispatch());
        return object;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO*, UINT*) override
    {
        // lVal is taken without a look at vt, so the argument must be a VT_I4. A read passes no
        // arguments and leaves the stored value alone.
        if (pDispParams->cArgs > 0)
            FLastValue = pDispParams->rgvarg[0].lVal;
        if (pVarResult != nullptr) {
            pVarResult->vt = VT_I4;
            pVarResult->lVal = FLastValue;
        }
        return S_OK;
    }

private:
    // With the destructor private too, outside code can neither put an instance on the stack nor
    // delete one; Create is the way in.
    LeanDispatch() = default;
    ~LeanDispatch() override = default;

    LONG FLastValue = 42;
};

// Keeps the active log from growing without bound during a long run.
void TrimLog(std::size_t anIteration)
{
    // True when the low 16 bits are zero, at 65,536, 131,072 and so on. Callers count from 1, so
    // the first iteration doesn't trigger it. Passing the current state back keeps the log as the
    // benchmark set it.
    if ((anIteration & 0xFFFF) == 0)
        InitializeDiagnostics(DiagnosticsActive());
}

void RawGet(benchmark::State& aState)
{
    InitializeDiagnostics(false);
    const ComPtr<IDispatch> object = LeanDispatch::Create();
    for (auto _ : aState) {
        // The structures are built anew in each iteration, so the baseline covers preparing and
        // clearing the arguments as well as the call.
        EXCEPINFO exceptInfo{};
        DISPPARAMS params{};
        UINT argErr = 0;
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = object->Invoke(ValueDispId, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &params,
                                          &result, &exceptInfo, &argErr);
        benchmark::DoNotOptimize(hr);
        benchmark::DoNotOptimize(result.lVal);
        VariantClear(&result);
    }
}

void RawPut(benchmark::State& aState)
{
    InitializeDiagnostics(false);
    const ComPtr<IDispatch> object = LeanDispatch::Create();
    LONG value = 0;
    for (auto _ : aState) {
        EXCEPINFO exceptInfo{};
        DISPID named = DISPID_PROPERTYPUT;
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_I4;
        arg.lVal = ++value;
        // A property put must name its value argument DISPID_PROPERTYPUT, hence one argument and
        // one named ID.
        DISPPARAMS params{&arg, &named, 1, 1};
        UINT argErr = 0;
        const HRESULT hr = object->Invoke(ValueDispId, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                                          nullptr, &exceptInfo, &argErr);
        benchmark::DoNotOptimize(hr);
        VariantClear(&arg);
    }
}

void CoreGet(benchmark::State& aState, bool aLogActive)
{
    // The library may enter this function several times while it settles on an iteration count, so
    // the state is set on every entry.
    InitializeDiagnostics(aLogActive);
    const ComPtr<IDispatch> object = LeanDispatch::Create();
    // Declared after object and so destroyed before it: the fake outlives the component.
    TDispComponent component(nullptr, object.Get());
    std::size_t iteration = 0;
    for (auto _ : aState) {
        const OleVariant result = component.GetProperty(ValueDispId);
        benchmark::DoNotOptimize(result.Raw().lVal);
        // Runs inside the timed loop, so its check and the occasional restart of the log count
        // towards the core's figure.
        TrimLog(++iteration);
    }
    InitializeDiagnostics(false);
}

void CorePut(benchmark::State& aState, bool aLogActive)
{
    InitializeDiagnostics(aLogActive);
    const ComPtr<IDispatch> object = LeanDispatch::Create();
    TDispComponent component(nullptr, object.Get());
    std::int32_t value = 0;
    std::size_t iteration = 0;
    for (auto _ : aState) {
        component.PutProperty(ValueDispId, OleVariant::FromInt32(++value));
        TrimLog(++iteration);
    }
    InitializeDiagnostics(false);
}

// Collects the time per iteration of every run, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& aRuns) override
    {
        // CPU time: the machine may be shared, and a descheduled thread should not count.
        // With repetitions the median stands for the run.
        for (const Run& run : aRuns) {
            // run_name lacks the aggregate's suffix, so a median is filed under the same key as
            // its single runs.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FMedians[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                FTimes[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(aRuns);
    }

    void PrintRatio(const std::string& aCore, const std::string& aRaw) const
    {
        const double core = TimeOf(aCore);
        const double raw = TimeOf(aRaw);
        // TimeOf gives 0 for a benchmark that didn't run, for instance one left out by a filter;
        // the pair is then skipped instead of dividing by zero. With 13 ns against 10 ns the line
        // shows 1.30x.
        if (core <= 0 || raw <= 0)
            return;
        std::printf("%-22s / %-6s = %.2fx  (%.1f ns vs %.1f ns CPU per call)\n", aCore.c_str(), aRaw.c_str(),
                    core / raw, core, raw);
    }

private:
    double TimeOf(const std::string& aName) const
    {
        if (const auto median = FMedians.find(aName); median != FMedians.end())
            return median->second;
        const auto time = FTimes.find(aName);
        return time == FTimes.end() ? 0 : time->second;
    }

    std::map<std::string, double> FTimes;
    std::map<std::string, double> FMedians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("RawGet", RawGet);
    // The trailing argument is handed to CoreGet as aLogActive.
    benchmark::RegisterBenchmark("GetProperty", CoreGet, false);
    benchmark::RegisterBenchmark("GetProperty/LogActive", CoreGet, true);
    benchmark::RegisterBenchmark("RawPut", RawPut);
    benchmark::RegisterBenchmark("PutProperty", CorePut, false);
    benchmark::RegisterBenchmark("PutProperty/LogActive", CorePut, true);
    // Initialize takes the library's own flags out of argv, so whatever is left counts as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios to the raw Invoke with the same arguments (goal <= 1.30x with the log inactive):\n");
    // These names must match the registered ones exactly, or the ratio is silently left out.
    reporter.PrintRatio("GetProperty", "RawGet");
    reporter.PrintRatio("GetProperty/LogActive", "RawGet");
    reporter.PrintRatio("PutProperty", "RawPut");
    reporter.PrintRatio("PutProperty/LogActive", "RawPut");
    benchmark::Shutdown();
    return 0;
}
