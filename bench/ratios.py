#!/usr/bin/env python3
"""Growth table from one Google Benchmark JSON run.

Usage: ratios.py bench.json

For every benchmark run over several sizes N it prints the time per item (the
benchmark's time divided by N) and that time relative to the smallest N of the same
run. A flat ratio column is linear growth; a ratio growing like N is quadratic. The
fitted complexity that Google Benchmark reports is printed beside it.
"""
import json
import sys
from collections import defaultdict

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    series = defaultdict(list)
    fits = {}
    for b in doc["benchmarks"]:
        name = b["name"]
        if b.get("aggregate_name") == "BigO" or name.endswith("_BigO"):
            fits[name.rsplit("_", 1)[0]] = b.get("big_o", "?")
            continue
        if b.get("run_type") == "aggregate" or "/" not in name or b.get("error_occurred"):
            continue
        family, arg = name.rsplit("/", 1)
        if not arg.isdigit():
            continue
        mem = {k: v for k, v in b.items() if k.startswith("mem_")}
        series[family].append((int(arg), b["real_time"], b["time_unit"], mem))
    for family, rows in series.items():
        if len(rows) < 2:
            continue
        rows.sort()
        base = None
        print(f"{family}   (fitted: {fits.get(family, '-')})")
        mems = sorted(rows[0][3])
        print(f"  {'N':>8}  {'time':>14}  {'ns per N':>12}  {'ratio':>6}" +
              "".join(f"  {m[4:]:>20}" for m in mems))
        for n, t, unit, mem in rows:
            per = t * NS[unit] / n
            base = base or per
            print(f"  {n:>8}  {t:>12.3f}{unit:>2}  {per:>12.1f}  {per / base:>6.2f}" +
                  "".join(f"  {mem.get(m, 0):>20.1f}" for m in mems))
        print()

if __name__ == "__main__":
    main()
