// Wall time of the console program from process start to exit: a full run of the five tests
// against the same program started with --list (start-up and shutdown alone), measured side by
// side, alternating, in one fresh prefix. Prints both medians and their ratio.
//
// Usage: ProgramRunBenchmark [RUNS]   (default 30 of each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/EndToEnd/ProgramSandbox.h"

namespace {
using quillmark::test::TChildOptions;
using quillmark::test::TProgramSandbox;

double Milliseconds(const TProgramSandbox& aSandbox, const std::vector<std::string>& anArgs,
                    int& anExitCode) {
  TChildOptions options;
  options.DiscardOutput = true;
  const auto start = std::chrono::steady_clock::now();
  anExitCode = aSandbox.Run(QUILLMARK_CONSOLE_PROGRAM, anArgs, false, options).ExitCode;
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

double Median(std::vector<double> aValues) {
  std::sort(aValues.begin(), aValues.end());
  const std::size_t middle = aValues.size() / 2;
  return aValues.size() % 2 == 1 ? aValues[middle] : (aValues[middle - 1] + aValues[middle]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const TProgramSandbox sandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE,
                                TProgramSandbox::TLayout{true});
  int exitCode = 0;
  // The first run saves the workbook; every measured run then loads it, as a user's runs do.
  Milliseconds(sandbox, {}, exitCode);
  if (exitCode != 0) {
    std::fprintf(stderr, "ProgramRunBenchmark: the full run failed (exit %d)\n", exitCode);
    return 1;
  }
  std::vector<double> full;
  std::vector<double> list;
  for (int i = 0; i < runs; ++i) {
    full.push_back(Milliseconds(sandbox, {}, exitCode));
    if (exitCode != 0) {
      std::fprintf(stderr, "ProgramRunBenchmark: a full run failed (exit %d)\n", exitCode);
      return 1;
    }
    list.push_back(Milliseconds(sandbox, {"--list"}, exitCode));
  }
  const double fullMedian = Median(full);
  const double listMedian = Median(list);
  const double ratio = fullMedian / listMedian;
  std::printf("runs of each: %d\n", runs);
  std::printf("full run of the five tests:      median %7.2f ms  (min %7.2f ms)\n", fullMedian,
              *std::min_element(full.begin(), full.end()));
  std::printf("start-up and shutdown (--list):  median %7.2f ms  (min %7.2f ms)\n", listMedian,
              *std::min_element(list.begin(), list.end()));
  std::printf("ratio full / --list:             %7.2f\n", ratio);
  std::printf("goal full run < 50 ms: %s; goal ratio < 2: %s\n", fullMedian < 50.0 ? "met" : "MISSED",
              ratio < 2.0 ? "met" : "MISSED");
  return 0;
}
