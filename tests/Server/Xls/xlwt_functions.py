#!/usr/bin/python3
"""Writes an .xls with python3-xlwt holding one formula per built-in function xlwt knows, each
with its least number of arguments (ranges where the function takes references), and lists
the formulas written, one line each: ROW<TAB>FUNCTION.

usage: xlwt_functions.py WORKBOOK.xls LIST.tsv
"""
import sys

import xlwt
from xlwt.ExcelMagic import all_funcs_by_name


def formula_text(name, least, classes):
    classes = classes.replace("+", "").replace("-", "") or "V"
    arguments = []
    for i in range(least):
        kind = classes[min(i, len(classes) - 1)]
        arguments.append("B1:B2" if kind in "RAD" else "1")
    return "%s(%s)" % (name, ",".join(arguments))


def main():
    book = xlwt.Workbook()
    sheet = book.add_sheet("Sheet1")
    row = 0
    written = []
    for name, (number, least, _most, _result, classes) in sorted(all_funcs_by_name.items()):
        if number < 0:
            continue  # add-in functions: this xlwt cannot write them under Python 3
        try:
            sheet.write(row, 0, xlwt.Formula(formula_text(name, least, classes)))
        except Exception as error:  # xlwt's own parser refuses a few (TRUE(), IF with a range)
            print("skipped %s: %s" % (name, error), file=sys.stderr)
            continue
        written.append("%d\t%s\n" % (row, name))
        row += 1
    book.save(sys.argv[1])
    with open(sys.argv[2], "w") as listing:
        listing.writelines(written)


if __name__ == "__main__":
    main()
