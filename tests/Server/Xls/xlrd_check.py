#!/usr/bin/python3
"""Checks an .xls file with xlrd against expectations written by XlsExternalCheckTest.

usage: xlrd_check.py WORKBOOK.xls EXPECTATIONS.tsv

Each expectation is a line of tab-separated fields; numbers are C99 hexadecimal floats,
texts are UTF-8 in hexadecimal, colours are RRGGBB in hexadecimal:
  sheet   INDEX NAME-HEX
  number  SHEET ROW COL VALUE
  text    SHEET ROW COL TEXT-HEX
  bool    SHEET ROW COL 0|1
  error   SHEET ROW COL CODE
  empty   SHEET ROW COL
  font    SHEET ROW COL NAME-HEX HEIGHT-TWIPS BOLD ITALIC RRGGBB
  fill    SHEET ROW COL RRGGBB            (a solid fill)
  nofill  SHEET ROW COL
  width   SHEET COL UNITS-OF-1/256
  height  SHEET ROW TWIPS
  numfmt  SHEET ROW COL FORMAT-HEX
  align   SHEET ROW COL HORIZONTAL VERTICAL WRAP   (the file's codes)
  border  SHEET ROW COL LEFT RIGHT TOP BOTTOM      (line style codes)
  underline SHEET ROW COL CODE
  merged  SHEET FIRST-ROW PAST-ROW FIRST-COL PAST-COL
  hiddenrow SHEET ROW
  hiddencol SHEET COL
  comment SHEET ROW COL TEXT-HEX [AUTHOR-HEX]
Prints one line per mismatch; exits 1 when there is any.
"""
import sys

import xlrd


def rgb(book, index):
    colour = book.colour_map.get(index)
    return None if colour is None else "%02X%02X%02X" % colour


def check(book, fields):
    kind = fields[0]
    if kind == "sheet":
        name = book.sheet_names()[int(fields[1])]
        want = bytes.fromhex(fields[2]).decode("utf-8")
        return None if name == want else "sheet %s is named %r, not %r" % (fields[1], name, want)
    sheet = book.sheet_by_index(int(fields[1]))
    if kind == "width":
        info = sheet.colinfo_map.get(int(fields[2]))
        got = info.width if info else None
        return None if got == int(fields[3]) else "column %s width %r, not %s" % (fields[2], got, fields[3])
    if kind == "merged":
        want = tuple(int(field) for field in fields[2:6])
        return None if want in sheet.merged_cells else "%s has no merged area %r (%r)" % (sheet.name, want, sheet.merged_cells)
    if kind == "hiddenrow":
        info = sheet.rowinfo_map.get(int(fields[2]))
        return None if info and info.hidden else "row %s is not hidden" % fields[2]
    if kind == "hiddencol":
        info = sheet.colinfo_map.get(int(fields[2]))
        return None if info and info.hidden else "column %s is not hidden" % fields[2]
    if kind == "height":
        info = sheet.rowinfo_map.get(int(fields[2]))
        got = info.height if info else None
        return None if got == int(fields[3]) else "row %s height %r, not %s" % (fields[2], got, fields[3])
    row, col = int(fields[2]), int(fields[3])
    where = "%s!R%dC%d" % (sheet.name, row + 1, col + 1)
    if kind == "comment":
        note = sheet.cell_note_map.get((row, col))
        want = bytes.fromhex(fields[4]).decode("utf-8")
        got = note.text if note else None
        if got != want:
            return "%s comment %r, not %r" % (where, got and got[:40], want[:40])
        if len(fields) > 5:
            author = bytes.fromhex(fields[5]).decode("utf-8")
            if note.author != author:
                return "%s comment by %r, not %r" % (where, note.author, author)
        return None
    try:
        cell = sheet.cell(row, col)
    except IndexError:
        return "%s does not exist" % where
    if kind == "number":
        want = float.fromhex(fields[4])
        ok = cell.ctype == xlrd.XL_CELL_NUMBER and cell.value == want
        return None if ok else "%s holds %r, not the number %r" % (where, cell, want)
    if kind == "text":
        want = bytes.fromhex(fields[4]).decode("utf-8")
        ok = cell.ctype == xlrd.XL_CELL_TEXT and cell.value == want
        return None if ok else "%s holds %r, not the text %r" % (where, cell, want[:40])
    if kind == "bool":
        ok = cell.ctype == xlrd.XL_CELL_BOOLEAN and cell.value == int(fields[4])
        return None if ok else "%s holds %r, not the Boolean %s" % (where, cell, fields[4])
    if kind == "error":
        ok = cell.ctype == xlrd.XL_CELL_ERROR and cell.value == int(fields[4])
        return None if ok else "%s holds %r, not the error %s" % (where, cell, fields[4])
    if kind == "empty":
        ok = cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)
        return None if ok else "%s holds %r, not nothing" % (where, cell)
    xf = book.xf_list[cell.xf_index]
    if kind == "font":
        font = book.font_list[xf.font_index]
        got = (font.name, font.height, int(font.weight >= 700), int(font.italic), rgb(book, font.colour_index))
        want = (bytes.fromhex(fields[4]).decode("utf-8"), int(fields[5]), int(fields[6]), int(fields[7]), fields[8])
        return None if got == want else "%s font %r, not %r" % (where, got, want)
    if kind == "fill":
        got = (xf.background.fill_pattern, rgb(book, xf.background.pattern_colour_index))
        return None if got == (1, fields[4]) else "%s fill %r, not solid %s" % (where, got, fields[4])
    if kind == "numfmt":
        got = book.format_map[xf.format_key].format_str
        want = bytes.fromhex(fields[4]).decode("utf-8")
        return None if got == want else "%s number format %r, not %r" % (where, got, want)
    if kind == "align":
        got = (xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped)
        want = tuple(int(field) for field in fields[4:7])
        return None if got == want else "%s alignment %r, not %r" % (where, got, want)
    if kind == "border":
        b = xf.border
        got = (b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style)
        want = tuple(int(field) for field in fields[4:8])
        return None if got == want else "%s borders %r, not %r" % (where, got, want)
    if kind == "underline":
        font = book.font_list[xf.font_index]
        return None if font.underline_type == int(fields[4]) else "%s underline %r, not %s" % (where, font.underline_type, fields[4])
    if kind == "nofill":
        return None if xf.background.fill_pattern == 0 else "%s has a fill" % where
    return "unknown expectation %r" % kind


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    failures = 0
    with open(sys.argv[2], encoding="utf-8") as expectations:
        for line in expectations:
            fields = line.rstrip("\n").split("\t")
            if not fields or not fields[0]:
                continue
            problem = check(book, fields)
            if problem:
                failures += 1
                print(problem)
    print("%d mismatches" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
