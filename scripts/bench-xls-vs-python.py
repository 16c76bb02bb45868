#!/usr/bin/python3
"""Saves and loads the same 100,000 cells with this project's .xls code and with python3-xlwt and
python3-xlrd, and opens the file through the server (Workbooks.Open over IDispatch) beside xlrd
reading it, side by side in one run; prints the ratios (goal: at least 20 each) and the peak
memory an open takes per cell. Then the same for a file of 100,000 formulas, which the server
reads with their trees and texts and xlrd with their cached values (goal: faster than xlrd).

usage: bench-xls-vs-python.py XLSBENCHMARK SERVERINVOKEBENCHMARK [CELLS]

The cells are those of bench/Server/Xls/XlsBenchmark.cpp: one sheet, ten cells a row, columns A
to F numbers (row * 10 + column + 0.5), columns G to J texts ("text <row> <column>").
Both sides report their best: Python the shortest of three runs, ours the shortest of five
Google Benchmark repetitions (each the mean of its iterations). Times are CPU times of the
process: on a machine shared with other work, waiting for a processor is no one's cost; the
wall-clock times are printed beside them.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt


def best_of(runs, action):
    """The shortest CPU and wall-clock times of several runs; what an action returns is freed
    outside the timing, as the C++ benchmarks free the workbooks they read outside theirs."""
    best_cpu = best_wall = None
    for _ in range(runs):
        start_cpu, start_wall = time.process_time(), time.perf_counter()
        result = action()
        cpu, wall = time.process_time() - start_cpu, time.perf_counter() - start_wall
        del result
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        best_wall = wall if best_wall is None else min(best_wall, wall)
    return best_cpu, best_wall


def xlwt_save(path, cells):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for i in range(cells):
        row, column = divmod(i, 10)
        if column < 6:
            sheet.write(row, column, row * 10.0 + column + 0.5)
        else:
            sheet.write(row, column, "text %d %d" % (row, column))
    book.save(path)


def xlrd_load(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    count = 0
    for row in range(sheet.nrows):
        count += len(sheet.row_values(row))
    return book, count


def ours(command):
    """The best CPU and wall-clock times per benchmark name of a Google Benchmark run."""
    output = subprocess.run(command + ["--benchmark_format=json", "--benchmark_repetitions=5"],
                            check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        name = entry["run_name"].split("/")[0]
        cpu, wall = times.get(name, (float("inf"), float("inf")))
        times[name] = (min(cpu, entry["cpu_time"] * unit), min(wall, entry["real_time"] * unit))
    return times


def peak_bytes(command):
    """What a fresh process's resident memory grows by at its peak while it reads a file: the
    peak is reset to the current size (/proc/self/clear_refs) just before the read."""
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return int(output.split(":")[-1])


XLRD_PEAK = """
import sys, xlrd
def status(field):
    for line in open("/proc/self/status"):
        if line.startswith(field):
            return int(line.split()[1]) * 1024
open("/proc/self/clear_refs", "w").write("5")
before = status("VmRSS:")
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = [sheet.row_values(row) for row in range(sheet.nrows)]
print("xlrd peak bytes: %d" % (status("VmHWM:") - before))
"""


def line(what, our_times, their_times, them, goal=20):
    (our_cpu, our_wall), (their_cpu, their_wall) = our_times, their_times
    ratio = their_cpu / our_cpu
    print("%s: ours %.2f ms, %s %.1f ms, ratio %.1fx (goal %dx); wall clock %.2f ms and %.1f ms"
          % (what, our_cpu * 1e3, them, their_cpu * 1e3, ratio, goal, our_wall * 1e3, their_wall * 1e3))
    return ratio


def main():
    xls_benchmark, server_benchmark = sys.argv[1], sys.argv[2]
    cells = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    with tempfile.TemporaryDirectory() as folder:
        ours_file = os.path.join(folder, "ours.xls")
        xlwt_file = os.path.join(folder, "xlwt.xls")
        subprocess.run([xls_benchmark, "--write-sample=" + ours_file, str(cells)], check=True)
        files = ours([xls_benchmark, "--benchmark_filter=BM_(SaveXlsFile|LoadXlsFile)/%d$" % cells])
        opened = ours([server_benchmark, "--open-file=" + ours_file, "--benchmark_filter=^OpenFile$"])
        xlwt_times = best_of(3, lambda: xlwt_save(xlwt_file, cells))
        # xlrd reads the file our writer made, the same bytes our reader loads and the server opens.
        assert xlrd_load(ours_file)[1] == cells
        xlrd_times = best_of(3, lambda: xlrd_load(ours_file))
        our_peak = peak_bytes([server_benchmark, "--open-peak=" + ours_file])
        xlrd_peak = peak_bytes(["/usr/bin/python3", "-c", XLRD_PEAK, ours_file])
        file_size = os.path.getsize(ours_file)
        # Every cell showing one 64 KiB shared string: the open must keep it one copy.
        shared_file = os.path.join(folder, "shared.xls")
        subprocess.run([xls_benchmark, "--write-shared-sample=" + shared_file, str(cells)], check=True)
        shared_peak = peak_bytes([server_benchmark, "--open-peak=" + shared_file])
        shared_size = os.path.getsize(shared_file)
        # A file of as many formulas, ten a row, each reading the row above.
        formula_file = os.path.join(folder, "formulas.xls")
        subprocess.run([xls_benchmark, "--write-formula-sample=" + formula_file, str(cells)], check=True)
        formula_reads = ours([xls_benchmark, "--benchmark_filter=BM_LoadXlsFileOfFormulas/%d$" % cells])
        formula_opens = ours([server_benchmark, "--open-file=" + formula_file,
                              "--benchmark_filter=^(OpenFile|OpenFileThenWriteACell)$"])
        assert xlrd_load(formula_file)[1] == cells
        xlrd_formula_times = best_of(3, lambda: xlrd_load(formula_file))
    print("cells: %d" % cells)
    ratios = [line("save", files["BM_SaveXlsFile"], xlwt_times, "xlwt"),
              line("load", files["BM_LoadXlsFile"], xlrd_times, "xlrd"),
              line("open through the server", opened["OpenFile"], xlrd_times, "xlrd")]
    print("peak memory of an open: ours %.1f bytes a cell, xlrd %.1f bytes a cell (the file: %.1f bytes a cell)"
          % (our_peak / cells, xlrd_peak / cells, file_size / cells))
    print("peak memory of an open, every cell showing one 64 KiB shared string: %.1f MB for a file of %.1f MB"
          " (%.1f bytes a cell)" % (shared_peak / 1e6, shared_size / 1e6, shared_peak / cells))
    print("formulas: %d" % cells)
    formula_ratios = [line("load", formula_reads["BM_LoadXlsFileOfFormulas"], xlrd_formula_times, "xlrd", 1),
                      line("open through the server", formula_opens["OpenFile"], xlrd_formula_times, "xlrd", 1)]
    # Not a goal: the first write after an open loads the formulas into the engine, which the open
    # leaves for later; printed so that the cost is seen where it went.
    first_write_cpu = formula_opens["OpenFileThenWriteACell"][0]
    print("open through the server, then one cell written and one read: ours %.2f ms, %.1fx xlrd's read"
          % (first_write_cpu * 1e3, xlrd_formula_times[0] / first_write_cpu))
    return 0 if min(ratios) >= 20 and min(formula_ratios) >= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
