#!/usr/bin/env python3
"""Writes a data file of N calculations, each with all its objects.

Usage: gen_calculations.py OUT_FILE N EXAMPLE.txt [EXAMPLE.txt ...]

The calculations are copies of the given example files (the packed examples in
app/resources/App/Beispiele/), taken in turn: every copy gets fresh ids for all its
objects, its references (revenue, costs, staff, expansions) point to its own copies,
and its name carries its number, so the program sees N distinct calculations. Objects
are grouped by type under one header line each, the calculations last, as the
program's start-up compaction writes them.
"""
import sys

# Columns of a calculation that hold ids (one or a comma-separated list; 0 is none).
REF_COLUMNS = ("umsatz", "kosten", "erweiterung", "personal")
CALCULATION = "AppTypes.Kalkulation.0"


def read_example(path):
    """Returns [(header_fields, [row_cells...])...] in file order."""
    blocks = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if not line:
                continue
            cells = line.split("\t")
            if not cells[0].lstrip("-").isdigit():
                blocks.append((cells, []))
            else:
                blocks[-1][1].append(cells)
    return blocks


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, n, examples = sys.argv[1], int(sys.argv[2]), [read_example(p) for p in sys.argv[3:]]
    by_type = {}  # header line -> list of rows, in first-seen order of the headers
    next_id = 1
    for k in range(n):
        ids = {}
        blocks = examples[k % len(examples)]
        for header, rows in blocks:
            for row in rows:
                ids[row[0]] = str(next_id)
                next_id += 1
        for header, rows in blocks:
            key = "\t".join(header)
            target = by_type.setdefault(key, [])
            for row in rows:
                cells = [ids[row[0]]] + row[1:]
                if header[0] == CALCULATION:
                    for i, name in enumerate(header):
                        if name in REF_COLUMNS:
                            cells[i] = ",".join(ids.get(x, x) for x in row[i].split(","))
                        elif name == "name":
                            cells[i] = f"{row[i]} Nr. {k + 1}"
                target.append("\t".join(cells))
    order = sorted(by_type, key=lambda h: h.startswith(CALCULATION))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for header in order:
            f.write(header + "\n")
            for row in by_type[header]:
                f.write(row + "\n")


if __name__ == "__main__":
    main()
