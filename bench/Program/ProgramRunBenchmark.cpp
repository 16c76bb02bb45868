// Wall time of the console program from process start to exit: a full run of the five tests
// against the same program started with --list (start-up and shutdown alone), measured side by
// side, alternating, in one fresh prefix. Prints both medians and their ratio, the goal's figure.
//
// Beside them, where the full run's time goes, from variants of the same runs in the same
// rounds (each made by preloading a small library into the program, LD_PRELOAD):
//   - the full run without the leak check's work in the server modules (WithoutLeakCheck.cpp:
//     no census of their live objects, no recording of creating calls);
//   - the full run with fsync returning at once (WithoutFsync.cpp): the disk syncs of the files
//     a run writes (the workbook a test saves, Diagnostics.txt and their folders);
//   - --list with the server module and the libraries it needs loaded: what loading it costs.
//
// Usage: ProgramRunBenchmark [RUNS]   (default 30 of each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/EndToEnd/ProgramSandbox.h"

namespace {
using quillmark::test::TChildOptions;
using quillmark::test::TProgramSandbox;

struct TVariant {
    const char* Label;
    std::vector<std::string> Args;
    std::optional<std::string> Preload; // LD_PRELOAD for the program, if any
    std::vector<double> Milliseconds;
};

// The wall time of one run, or a negative value when the program failed.
double Milliseconds(const TProgramSandbox& aSandbox, const TVariant& aVariant)
{
    TChildOptions options;
    options.DiscardOutput = true;
    options.Environment["LD_PRELOAD"] = aVariant.Preload;
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = aSandbox.Run(QUILLMARK_CONSOLE_PROGRAM, aVariant.Args, false, options).ExitCode;
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return exitCode == 0 ? elapsed.count() : -1.0;
}

double Median(std::vector<double> aValues)
{
    std::sort(aValues.begin(), aValues.end());
    const std::size_t middle = aValues.size() / 2;
    return aValues.size() % 2 == 1 ? aValues[middle] : (aValues[middle - 1] + aValues[middle]) / 2;
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const TProgramSandbox sandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE, TProgramSandbox::TLayout{true});
    std::vector<TVariant> variants = {
        {"full run of the five tests", {}, std::nullopt, {}},
        {"start-up and shutdown (--list)", {"--list"}, std::nullopt, {}},
        {"full run without the leak check", {}, std::string(QUILLMARK_WITHOUT_LEAK_CHECK), {}},
        {"full run without disk syncs", {}, std::string(QUILLMARK_WITHOUT_FSYNC), {}},
        {"--list with the server module loaded", {"--list"}, std::string(QUILLMARK_SERVER_MODULE), {}},
    };
    // The first run saves the workbook; every measured run then loads it, as a user's runs do.
    if (Milliseconds(sandbox, variants[0]) < 0) {
        std::fprintf(stderr, "ProgramRunBenchmark: the full run failed\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (TVariant& variant : variants) {
            const double elapsed = Milliseconds(sandbox, variant);
            if (elapsed < 0) {
                std::fprintf(stderr, "ProgramRunBenchmark: a run failed: %s\n", variant.Label);
                return 1;
            }
            variant.Milliseconds.push_back(elapsed);
        }
    }
    const double listMedian = Median(variants[1].Milliseconds);
    std::printf("runs of each: %d, alternating\n", runs);
    for (const TVariant& variant : variants) {
        const double median = Median(variant.Milliseconds);
        std::printf("%-38s median %7.2f ms  (min %7.2f ms)  %5.2f x --list\n", variant.Label, median,
                    *std::min_element(variant.Milliseconds.begin(), variant.Milliseconds.end()), median / listMedian);
    }
    const double fullMedian = Median(variants[0].Milliseconds);
    const double ratio = fullMedian / listMedian;
    std::printf("the leak check's share of the full run:  %6.2f ms\n", fullMedian - Median(variants[2].Milliseconds));
    std::printf("the disk syncs' share of the full run:   %6.2f ms\n", fullMedian - Median(variants[3].Milliseconds));
    std::printf("loading the server module and its libraries: %6.2f ms\n",
                Median(variants[4].Milliseconds) - listMedian);
    std::printf("ratio full / --list:             %7.2f\n", ratio);
    std::printf("goal full run < 50 ms: %s; goal ratio < 2: %s\n", fullMedian < 50.0 ? "met" : "MISSED",
                ratio < 2.0 ? "met" : "MISSED");
    return 0;
}
