// What opening a workbook costs in memory and time, measured each in a child process of its own:
//
//   XlsOpenCost                the hostile set (tests/Server/Xls/hostile_xls.py, generated into
//                              a scratch folder): peak memory and time to open or refuse each file,
//                              beside the bounds it must keep (512 MB, 5 s);
//                              then the peak memory per cell of 100,000-cell files (numbers, and
//                              texts), read by the server's reader
//   XlsOpenCost FILE...        the same measures for the files given
//
// Peak memory is the child's high-water mark of resident memory (VmHWM) less what it held
// before the open began, so the figures are the reader's and the model's, not the program's.

#include "Server/Xls/XlsFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wbs;

constexpr double kMemoryBoundMb = 512.0;
constexpr double kTimeBoundSeconds = 5.0;

// The resident high-water mark of this process, in kB.
long HighWaterKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Measure {
    double peakMb = 0;
    double seconds = 0;
    std::size_t cells = 0;
    std::string outcome;
};

// In a fresh process ("XlsOpenCost --measure FILE"): opens the file and prints its figures as
// one line: peak MB, seconds, cells, outcome.
int MeasureHere(const fs::path& aFile)
{
    const long before = ResidentKb();
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    std::size_t cells = 0;
    try {
        const WorkbookData workbook = LoadXlsFile(aFile, aFile.filename().string());
        for (const SheetData& sheet : workbook.sheets)
            cells += sheet.cells.Count();
        outcome = "opened";
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%f %f %zu %s", (HighWaterKb() - before) / 1024.0, seconds, cells, outcome.c_str());
    return 0;
}

// Runs this program again on aFile, so the figures start from a process that held nothing yet.
Measure MeasureOpen(const fs::path& aFile)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {0, 0, 0, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        execl("/proc/self/exe", "XlsOpenCost", "--measure", aFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    std::string line;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Measure measure;
    char* rest = nullptr;
    measure.peakMb = std::strtod(line.c_str(), &rest);
    measure.seconds = std::strtod(rest, &rest);
    measure.cells = std::strtoul(rest, &rest, 10);
    measure.outcome = *rest == ' ' ? std::string(rest + 1) : "the child ended with status " + std::to_string(status);
    return measure;
}

bool PrintMeasures(const std::vector<fs::path>& aFiles)
{
    bool within = true;
    std::printf("%-36s %10s %10s %9s  %s\n", "file", "size (MB)", "peak (MB)", "time (s)", "outcome");
    for (const fs::path& file : aFiles) {
        const Measure m = MeasureOpen(file);
        const bool ok = m.peakMb <= kMemoryBoundMb && m.seconds <= kTimeBoundSeconds;
        within = within && ok;
        std::printf("%-36s %10.2f %10.1f %9.3f  %s%s\n", file.filename().c_str(), fs::file_size(file) / 1048576.0,
                    m.peakMb, m.seconds, ok ? "" : "[PAST THE BOUNDS] ", m.outcome.substr(0, 110).c_str());
    }
    return within;
}

// One sheet of aCells cells, 100 a row: numbers, or distinct texts of 12 characters.
WorkbookData CellsWorkbook(std::size_t aCells, bool aTexts)
{
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    for (std::uint32_t i = 0; i < aCells; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "text %07u", i);
        workbook.SetValue(sheet, CellAddress{i / 100, i % 100},
                          aTexts ? CellValue(std::string(text)) : CellValue(i * 0.5));
    }
    return workbook;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--measure")
        return MeasureHere(argv[2]);
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    const fs::path scratch = fs::temp_directory_path() / ("xls-open-cost-" + std::to_string(getpid()));
    if (files.empty()) {
        fs::create_directories(scratch);
        const std::string command = std::string("'") + QUILLMARK_DEBIAN_PYTHON + "' '" + HOSTILE_XLS_SCRIPT + "' '" +
                                    scratch.string() + "' > /dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "XlsOpenCost: the hostile set could not be generated: %s\n", command.c_str());
            return 1;
        }
        for (const auto& entry : fs::directory_iterator(scratch))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    std::printf("Open or refuse, each file in a child of its own (bounds: %.0f MB, %.0f s):\n", kMemoryBoundMb,
                kTimeBoundSeconds);
    const bool within = PrintMeasures(files);

    if (argc == 1) {
        std::printf("\nPeak memory per cell of a 100,000-cell file:\n");
        for (const bool texts : {false, true}) {
            const fs::path file = scratch / (texts ? "texts-100k.xls" : "numbers-100k.xls");
            SaveXlsFile(file, CellsWorkbook(100000, texts));
            const Measure m = MeasureOpen(file);
            std::printf("  %-8s file %.2f MB, peak %.1f MB, %.0f bytes a cell (%zu cells, %.3f s)\n",
                        texts ? "texts" : "numbers", fs::file_size(file) / 1048576.0, m.peakMb,
                        m.peakMb * 1048576.0 / static_cast<double>(m.cells), m.cells, m.seconds);
        }
        fs::remove_all(scratch);
    }
    return within ? 0 : 1;
}
