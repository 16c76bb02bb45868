#!/usr/bin/python3
"""Saves and opens the same 100,000 cells as .xlsx and .csv with this server's file path, beside
python3-openpyxl writing and reading the same cells, side by side in one run; prints the ratios
(goal: at least 10 each), the .csv times beside Python's csv module as well (C code, for
information), the .xlsx save of libxlsxwriter alone writing the same cells (the bound of ours),
and the time per cell at 10,000 and 100,000 cells (linear: the two about equal).

usage: bench-formats-vs-python.py FORMATSBENCHMARK [CELLS]

The cells are those of bench/Server/Files/FormatsBenchmark.cpp: one sheet, ten cells a row,
columns A to F numbers (row * 10 + column + 0.5), columns G to J texts ("text <row> <column>").
Both sides report their best: Python the shortest of three runs, ours the shortest of five Google
Benchmark repetitions. Times are CPU times of the process; wall-clock times are printed beside.
Opening reads every value: openpyxl iterates the sheet, the csv module converts each field to a
number where it reads as one, as the server does.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import time

import openpyxl


def best_of(runs, action):
    best_cpu = best_wall = None
    for _ in range(runs):
        start_cpu, start_wall = time.process_time(), time.perf_counter()
        result = action()
        cpu, wall = time.process_time() - start_cpu, time.perf_counter() - start_wall
        del result
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        best_wall = wall if best_wall is None else min(best_wall, wall)
    return best_cpu, best_wall


def value(i):
    row, column = divmod(i, 10)
    return (row * 10.0 + column + 0.5) if column < 6 else "text %d %d" % (row, column)


def openpyxl_save(path, cells):
    book = openpyxl.Workbook()
    sheet = book.active
    for start in range(0, cells, 10):
        sheet.append([value(i) for i in range(start, min(start + 10, cells))])
    book.save(path)


def openpyxl_open(path):
    book = openpyxl.load_workbook(path)
    count = sum(1 for row in book.active.iter_rows(values_only=True) for cell in row if cell is not None)
    return book, count


def csv_save(path, cells):
    with open(path, "w", newline="", encoding="cp1252") as file:
        writer = csv.writer(file)
        for start in range(0, cells, 10):
            writer.writerow(["%g" % v if isinstance(v, float) else v
                             for v in (value(i) for i in range(start, min(start + 10, cells)))])


def as_number(field):
    try:
        return float(field)
    except ValueError:
        return field


def csv_open(path):
    with open(path, newline="", encoding="cp1252") as file:
        rows = [[as_number(field) for field in row] for row in csv.reader(file)]
    return rows, sum(len(row) for row in rows)


def ours(command):
    output = subprocess.run(command + ["--benchmark_format=json", "--benchmark_repetitions=5"],
                            check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        name, size = entry["run_name"].split("/")[:2]
        key = (name, int(size))
        cpu, wall = times.get(key, (float("inf"), float("inf")))
        times[key] = (min(cpu, entry["cpu_time"] * unit), min(wall, entry["real_time"] * unit))
    return times


def line(what, our_times, their_times, them, goal="goal 10x"):
    (our_cpu, our_wall), (their_cpu, their_wall) = our_times, their_times
    ratio = their_cpu / our_cpu
    print("%s: ours %.2f ms, %s %.1f ms, ratio %.1fx (%s); wall clock %.2f ms and %.1f ms"
          % (what, our_cpu * 1e3, them, their_cpu * 1e3, ratio, goal, our_wall * 1e3, their_wall * 1e3))
    return ratio


def main():
    benchmark = sys.argv[1]
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    times = ours([benchmark, "--benchmark_filter=BM_(Save|Open)(Xlsx|Csv|XlsxLibraryAlone)/(%d|%d)$" % (cells // 10, cells)])
    with tempfile.TemporaryDirectory() as folder:
        ours_xlsx = os.path.join(folder, "ours.xlsx")
        ours_csv = os.path.join(folder, "ours.csv")
        subprocess.run([benchmark, "--write-sample=" + ours_xlsx, str(cells)], check=True)
        subprocess.run([benchmark, "--write-sample=" + ours_csv, str(cells)], check=True)
        theirs_xlsx = os.path.join(folder, "theirs.xlsx")
        theirs_csv = os.path.join(folder, "theirs.csv")
        openpyxl_save_times = best_of(3, lambda: openpyxl_save(theirs_xlsx, cells))
        csv_save_times = best_of(3, lambda: csv_save(theirs_csv, cells))
        # Each side opens the file our writer made: the same bytes.
        assert openpyxl_open(ours_xlsx)[1] == cells
        assert csv_open(ours_csv)[1] == cells
        openpyxl_open_times = best_of(3, lambda: openpyxl_open(ours_xlsx))
        csv_open_times = best_of(3, lambda: csv_open(ours_csv))
    print("cells: %d" % cells)
    ratios = [line("SaveAs .xlsx", times[("BM_SaveXlsx", cells)], openpyxl_save_times, "openpyxl"),
              line("Open .xlsx", times[("BM_OpenXlsx", cells)], openpyxl_open_times, "openpyxl"),
              line("SaveAs .csv", times[("BM_SaveCsv", cells)], openpyxl_save_times, "openpyxl"),
              line("Open .csv", times[("BM_OpenCsv", cells)], openpyxl_open_times, "openpyxl")]
    line("SaveAs .xlsx, libxlsxwriter alone", times[("BM_SaveXlsxLibraryAlone", cells)], openpyxl_save_times,
         "openpyxl", "the bound of ours, for information")
    line("SaveAs .csv", times[("BM_SaveCsv", cells)], csv_save_times, "csv module", "for information")
    line("Open .csv", times[("BM_OpenCsv", cells)], csv_open_times, "csv module", "for information")
    for name in ("BM_SaveXlsx", "BM_OpenXlsx", "BM_SaveCsv", "BM_OpenCsv"):
        small, large = times[(name, cells // 10)][0] / (cells // 10), times[(name, cells)][0] / cells
        print("%s per cell: %.0f ns at %d cells, %.0f ns at %d cells" % (name[3:], small * 1e9, cells // 10, large * 1e9, cells))
    return 0 if min(ratios) >= 10 else 1


if __name__ == "__main__":
    sys.exit(main())
