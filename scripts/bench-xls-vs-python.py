#!/usr/bin/python3
"""Saves and loads the same 100,000 cells with this project's .xls code and with python3-xlwt and
python3-xlrd, side by side in one run, and prints the ratios (goal: at least 20 each).

usage: bench-xls-vs-python.py XLSBENCHMARK [CELLS]

The cells are those of bench/Server/Xls/XlsBenchmark.cpp: one sheet, ten cells a row, columns A
to F numbers (row * 10 + column + 0.5), columns G to J texts ("text <row> <column>").
Both sides report their best: Python the shortest of three runs, ours the shortest of five
Google Benchmark repetitions (each the mean of its iterations).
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
    """The shortest of several runs; what an action returns is freed outside the timing, as the
    C++ benchmark frees the workbooks it reads outside its timing."""
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = action()
        elapsed = time.perf_counter() - start
        del result
        best = elapsed if best is None else min(best, elapsed)
    return best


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


def ours(benchmark, cells):
    output = subprocess.run(
        [benchmark, "--benchmark_filter=BM_(SaveXlsFile|LoadXlsFile)/%d$" % cells, "--benchmark_format=json",
         "--benchmark_repetitions=5"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        name = entry["run_name"].split("/")[0]
        times[name] = min(times.get(name, float("inf")), entry["real_time"] * unit)
    return times["BM_SaveXlsFile"], times["BM_LoadXlsFile"]


def main():
    benchmark = sys.argv[1]
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    with tempfile.TemporaryDirectory() as folder:
        ours_file = os.path.join(folder, "ours.xls")
        xlwt_file = os.path.join(folder, "xlwt.xls")
        subprocess.run([benchmark, "--write-sample=" + ours_file, str(cells)], check=True)
        our_save, our_load = ours(benchmark, cells)
        xlwt_time = best_of(3, lambda: xlwt_save(xlwt_file, cells))
        # xlrd reads the file our writer made, the same bytes our reader loads.
        assert xlrd_load(ours_file)[1] == cells
        xlrd_time = best_of(3, lambda: xlrd_load(ours_file))
    save_ratio = xlwt_time / our_save
    load_ratio = xlrd_time / our_load
    print("cells: %d" % cells)
    print("save: ours %.2f ms, xlwt %.1f ms, ratio %.1fx (goal 20x)" % (our_save * 1e3, xlwt_time * 1e3, save_ratio))
    print("load: ours %.2f ms, xlrd %.1f ms, ratio %.1fx (goal 20x)" % (our_load * 1e3, xlrd_time * 1e3, load_ratio))
    return 0 if save_ratio >= 20 and load_ratio >= 20 else 1


if __name__ == "__main__":
    sys.exit(main())
