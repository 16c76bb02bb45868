#!/usr/bin/python3
"""Writes the hostile .xls files the reader must open or refuse within bounded memory and time.

    hostile_xls.py FOLDER        writes every file of the set into FOLDER, one name a line on stdout
    hostile_xls.py FOLDER NAME   writes only that one

Each file is built here, record by record, as a crafted file would be: small files made to
expand (a shared string named by every cell, sheet entries that share or overlap their records,
a long shared formula used by every cell, each cell getting its own text), files that break the writer's limits (duplicate or
empty sheet names, an empty font name, a text over 32,767 characters, too many formats), and
large legitimate ones (a row-dense sheet of formatted blanks, a flood of column records). The
expectations live in the test that opens them (XlsHostileFilesTest.cpp). Standard library only.
"""

import os
import struct
import sys

SECTOR = 512
MAX_BODY = 8224

# ---- records -------------------------------------------------------------------------------


def record(rid, body=b""):
    """One record; a body longer than a record may hold goes on in CONTINUE records."""
    out = bytearray()
    first = True
    while first or body:
        piece, body = body[:MAX_BODY], body[MAX_BODY:]
        out += struct.pack("<HH", rid if first else 0x003C, len(piece)) + piece
        first = False
    return bytes(out)


def bof(kind):
    return record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


EOF = record(0x000A)


def short_string(text, count_bytes=1):
    data = text.encode("latin-1")
    count = struct.pack("<B" if count_bytes == 1 else "<H", len(text))
    return count + b"\x00" + data


def font(name="Arial"):
    return record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + short_string(name))


def xf(style):
    flags = 0xFFF5 if style else 0x0001
    return record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, flags, 0x20, 0, 0, 0, 0, 0, 0x20C0))


def boundsheet(offset, name):
    return record(0x0085, struct.pack("<IBB", offset, 0, 0) + short_string(name))


def sst_record(strings):
    """SST with its strings, continued as the format continues them: a string that goes on in a
    CONTINUE record starts that record with a fresh option byte."""
    header = struct.pack("<II", len(strings), len(strings))
    segments, current = [], bytearray(header)
    for text in strings:
        data = text.encode("latin-1")
        if len(current) + 3 > MAX_BODY:
            segments.append(bytes(current))
            current = bytearray()
        current += struct.pack("<HB", len(data), 0)
        while data:
            room = MAX_BODY - len(current)
            if room <= 0:
                segments.append(bytes(current))
                current = bytearray(b"\x00")  # option byte of the continued characters
                continue
            current += data[:room]
            data = data[room:]
    segments.append(bytes(current))
    out = bytearray()
    for index, segment in enumerate(segments):
        out += struct.pack("<HH", 0x00FC if index == 0 else 0x003C, len(segment)) + segment
    return bytes(out)


def label_sst(row, column, index):
    return record(0x00FD, struct.pack("<HHHI", row, column, 15, index))


def number(row, column, value):
    return record(0x0203, struct.pack("<HHHd", row, column, 15, value))


def label(row, column, text):
    """A LABEL with a 16-bit count: its characters go on in CONTINUE records when long."""
    body = struct.pack("<HHHHB", row, column, 15, len(text), 0) + text.encode("latin-1")
    first, rest = body[:MAX_BODY], body[MAX_BODY:]
    out = bytearray(struct.pack("<HH", 0x0204, len(first)) + first)
    while rest:
        piece, rest = rest[: MAX_BODY - 1], rest[MAX_BODY - 1 :]
        out += struct.pack("<HH", 0x003C, len(piece) + 1) + b"\x00" + piece
    return bytes(out)


def mulblank(row, first, last):
    return record(0x00BE, struct.pack("<HH", row, first) + struct.pack("<H", 15) * (last - first + 1) + struct.pack("<H", last))


def colinfo(first, last):
    return record(0x007D, struct.pack("<HHHHHH", first, last, 2560, 15, 0, 0))


def formula(row, column, tokens):
    return record(0x0006, struct.pack("<HHHdHIH", row, column, 15, 0.0, 0, 0, len(tokens)) + tokens)


def shared_formula(first_row, last_row, first_column, last_column, tokens):
    return record(0x04BC, struct.pack("<HHBBHH", first_row, last_row, first_column, last_column, 0, len(tokens)) + tokens)


# ---- workbook stream and compound file -----------------------------------------------------


def workbook_stream(sheets, strings=(), fonts=("Arial",), cell_formats=1, sheet_offsets=None):
    """Globals (fonts, 15 style formats and the cell formats, sheet list, shared strings), then
    each sheet's records between BOF and EOF. sheets: (name, records) pairs. sheet_offsets, when
    given, maps the final offsets of the sheets to those of the sheet entries."""
    head = bof(0x0005) + b"".join(font(name) for name in fonts)
    head += b"".join(xf(True) for _ in range(15)) + b"".join(xf(False) for _ in range(cell_formats))
    tail = (sst_record(list(strings)) if strings else b"") + EOF
    entries_size = sum(len(boundsheet(0, name)) for name, _ in sheets)
    offsets, bodies, position = [], [], len(head) + entries_size + len(tail)
    for _, records in sheets:
        body = bof(0x0010) + records + EOF
        offsets.append(position)
        bodies.append(body)
        position += len(body)
    if sheet_offsets is not None:
        offsets = sheet_offsets(offsets, bodies)
    entries = b"".join(boundsheet(offset, name) for (name, _), offset in zip(sheets, offsets))
    return head + entries + tail + b"".join(bodies)


def compound_file(stream):
    """The stream as "Workbook" in a version-3 compound file: stream sectors, the directory, then
    the FAT (109 FAT sectors at most, enough for files up to 7 MB)."""
    stream = stream + b"\x00" * max(0, 4096 - len(stream))
    stream_sectors = (len(stream) + SECTOR - 1) // SECTOR
    fat_sectors = 1
    while fat_sectors * (SECTOR // 4) < stream_sectors + 1 + fat_sectors:
        fat_sectors += 1
    assert fat_sectors <= 109, "the hostile files stay below 7 MB"
    directory_sector = stream_sectors
    fat = [0xFFFFFFFF] * (fat_sectors * SECTOR // 4)
    for sector in range(stream_sectors - 1):
        fat[sector] = sector + 1
    fat[stream_sectors - 1] = 0xFFFFFFFE
    fat[directory_sector] = 0xFFFFFFFE
    for index in range(fat_sectors):
        fat[directory_sector + 1 + index] = 0xFFFFFFFD
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIIII", 0, fat_sectors, directory_sector, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    header += b"".join(struct.pack("<I", directory_sector + 1 + i if i < fat_sectors else 0xFFFFFFFF) for i in range(109))

    def entry(name, kind, child, start, size):
        encoded = name.encode("utf-16-le")
        body = encoded + b"\x00" * (64 - len(encoded))
        body += struct.pack("<HBB", len(encoded) + 2 if name else 0, kind, 1)
        body += struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\x00" * 36
        return body + struct.pack("<III", start, size, 0)

    directory = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 0, len(stream))
    directory += entry("", 0, 0xFFFFFFFF, 0, 0) * 2
    padded = stream + b"\x00" * (stream_sectors * SECTOR - len(stream))
    return header + padded + directory + b"".join(struct.pack("<I", value) for value in fat)


# ---- the set -------------------------------------------------------------------------------

LONG = "x" * 65535  # the longest text a shared string's 16-bit count can claim


def shared_string_amplification():
    # About 100,000 cells in 1.5 MB, each naming one 64 KB shared string.
    cells = b"".join(label_sst(row, column, 0) for row in range(400) for column in range(250))
    return workbook_stream([("Sheet1", cells)], strings=[LONG])


def shared_sheet_offset():
    # 200 sheet entries at the one offset of a sheet of 80,000 cells (1.4 MB).
    cells = b"".join(number(row, column, row) for row in range(4000) for column in range(20))
    sheets = [("Sheet%d" % (i + 1), cells if i == 0 else b"") for i in range(200)]
    return workbook_stream(sheets, sheet_offsets=lambda offsets, bodies: [offsets[0]] * len(offsets))


def overlapping_sheets():
    # 200 sheet entries at the 200 nested BOF records of one sheet: each entry is a sheet the
    # reader would take, reading on through the records of all the others.
    nested = bof(0x0010) * 199
    cells = nested + b"".join(number(row, 0, row) for row in range(40000)) + EOF * 199
    sheets = [("Sheet%d" % (i + 1), cells if i == 0 else b"") for i in range(200)]
    step = len(bof(0x0010))

    def at_each_nested_bof(offsets, bodies):
        return [offsets[0] + i * step for i in range(200)]

    return workbook_stream(sheets, sheet_offsets=at_each_nested_bof)


def shared_formula_amplification():
    # One shared formula of 8,189 bytes of tokens (areas added up), used by 100,000 cells.
    area = b"\x25" + struct.pack("<HHHH", 0, 65535, 0xC000, 0xC0FF)  # tArea A1:IV65536, relative
    tokens = area + (area + b"\x03") * 818  # area, then area + tAdd, ...
    cells = shared_formula(0, 65535, 0, 1, tokens)
    exp = b"\x01" + struct.pack("<HH", 0, 0)
    cells = formula(0, 0, exp) + cells + b"".join(formula(row % 65536, row // 65536, exp) for row in range(1, 100000))
    return workbook_stream([("Sheet1", cells)])


def dense_blanks():
    # A legitimate sheet: 4,000 full rows of formatted blank cells, 2 bytes a cell (1 million cells).
    return workbook_stream([("Sheet1", b"".join(mulblank(row, 0, 255) for row in range(4000)))])


def column_record_flood():
    # 60,000 column records, each over all 256 columns.
    return workbook_stream([("Sheet1", colinfo(0, 255) * 60000)])


def lying_string_count():
    stream = workbook_stream([("Sheet1", number(0, 0, 1))], strings=["a"])
    at = stream.index(struct.pack("<HH", 0x00FC, 12))
    return stream[: at + 8] + struct.pack("<I", 0xFFFFFFFF) + stream[at + 12 :]


def deep_nesting():
    # 100,000 embedded substreams opened and never closed.
    return workbook_stream([("Sheet1", bof(0x0020) * 100000)])


def names_the_writer_refuses():
    # Two names differing in case, an empty one, one of 40 characters, an empty font name, and a
    # text of 40,000 characters: all repaired, so the workbook can be saved again.
    sheets = [("Data", number(0, 0, 1)), ("DATA", number(0, 0, 2)), ("", number(0, 0, 3)),
              ("N" * 40, label(0, 0, "y" * 40000))]
    return workbook_stream(sheets, fonts=("",))


def forbidden_sheet_name():
    return workbook_stream([("Q1/Q2", number(0, 0, 1))])


def too_many_formats():
    return workbook_stream([("Sheet1", number(0, 0, 1))], cell_formats=4100)


FILES = {
    "shared-string-amplification.xls": shared_string_amplification,
    "shared-sheet-offset.xls": shared_sheet_offset,
    "overlapping-sheets.xls": overlapping_sheets,
    "shared-formula-amplification.xls": shared_formula_amplification,
    "dense-blanks.xls": dense_blanks,
    "column-record-flood.xls": column_record_flood,
    "lying-string-count.xls": lying_string_count,
    "deep-nesting.xls": deep_nesting,
    "names-the-writer-refuses.xls": names_the_writer_refuses,
    "forbidden-sheet-name.xls": forbidden_sheet_name,
    "too-many-formats.xls": too_many_formats,
}


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: hostile_xls.py FOLDER [NAME]")
    folder = sys.argv[1]
    names = [sys.argv[2]] if len(sys.argv) == 3 else list(FILES)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(compound_file(FILES[name]()))
        print(name)


if __name__ == "__main__":
    main()
