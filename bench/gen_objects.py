#!/usr/bin/env python3
"""Writes object files of the shape the program keeps its calculations in.

Usage: gen_objects.py OUT_DIR N [N ...]   (writes OUT_DIR/objects-N.txt for each N)

Each file holds N live objects in two parts, like a data file the program has used
since its last start:
- the compacted part the last start-up wrote: every object once, sorted by type, then id;
- the appended log of this session: about 10 % of the objects saved again with new
  values, 1 % removed (a line with the id negated) and as many new objects added, the
  types interleaved as saves interleave them, so a header line precedes most lines.

Every fifth object is a `BenchTypes.Costs` (a name and forty amounts), the others are
`BenchTypes.Person` (five fields); bench/BenchTypes.h declares both. The output is
the same for the same N (fixed seed).
"""
import os
import random
import sys

PERSON = ("BenchTypes.Person", ["typ", "name", "kosten", "tage", "woStd"])
COSTS = ("BenchTypes.Costs", ["name"] + [f"posten[{i}]" for i in range(40)])
TYPES = ["ZA", "Ang", "Fam", "Azubi", "ZMF"]
NAMES = ["Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Bäcker"]


def type_of(obj_id):
    return COSTS if obj_id % 5 == 0 else PERSON


def cells(rng, kind, obj_id):
    if kind is PERSON:
        return [rng.choice(TYPES), f"{rng.choice(NAMES)} {obj_id}",
                f"{rng.randint(20000, 90000)}.{rng.randint(0, 99):02d}",
                str(rng.randint(180, 230)), f"{rng.randint(10, 45)}.5"]
    name = f"Einzelpraxis {obj_id // 5} \\t Kosten"  # an escaped TAB inside a cell
    return [name] + [f"{rng.randint(0, 250000)}.{rng.randint(0, 99):02d}" for _ in range(40)]


class Writer:
    def __init__(self, out):
        self.out = out
        self.last = None

    def line(self, kind, obj_id, values):
        if kind is not self.last:
            self.out.write("\t".join([kind[0] + ".0"] + kind[1]) + "\r\n")
            self.last = kind
        self.out.write("\t".join([str(obj_id)] + values) + "\r\n")


def generate(path, n):
    rng = random.Random(n)
    live = list(range(1, n + 1))
    with open(path, "w", encoding="utf-8", newline="") as out:
        w = Writer(out)
        for kind in (COSTS, PERSON):  # compacted: by qualident, then id
            for obj_id in live:
                if type_of(obj_id) is kind:
                    w.line(kind, obj_id, cells(rng, kind, obj_id))
        changes = n // 10
        removals = max(1, n // 100)
        next_id = n + 1
        removed = set()
        steps = ["save"] * changes + ["remove"] * removals + ["add"] * removals
        rng.shuffle(steps)
        for step in steps:
            if step == "save":
                obj_id = rng.randint(1, n)
                while obj_id in removed:
                    obj_id = rng.randint(1, n)
                w.line(type_of(obj_id), obj_id, cells(rng, type_of(obj_id), obj_id))
            elif step == "remove":
                obj_id = rng.randint(1, n)
                while obj_id in removed:
                    obj_id = rng.randint(1, n)
                removed.add(obj_id)
                w.line(type_of(obj_id), -obj_id, cells(rng, type_of(obj_id), obj_id))
            else:
                w.line(type_of(next_id), next_id, cells(rng, type_of(next_id), next_id))
                next_id += 1


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for arg in sys.argv[2:]:
        n = int(arg)
        path = os.path.join(out_dir, f"objects-{n}.txt")
        generate(path, n)
        print(f"{path}: {n} objects, {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
