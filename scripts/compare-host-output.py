#!/usr/bin/env python3
"""Compares two runs of the same ostra-host script, line by line.

    compare-host-output.py LINUX_OUTPUT WINDOWS_OUTPUT

Every JSON line must agree: texts, whole numbers and the set of fields exactly, other
numbers within 1e-5 (the two C run-times print floats differently). Lines that name where
a run wrote or served (the simulator's ports, a picture's file) compare only their other
fields. Prints what differs and exits 1, or prints how much agreed and exits 0.
"""
import json
import sys

TOLERANCE = 1e-5
# Fields that differ by where each run took place, not by what it did.
PLACES = {"command_port", "data_port", "snapshot"}


def lines(path):
    with open(path, encoding="utf-8", newline=None) as f:
        return [json.loads(l) for l in f.read().splitlines() if l.strip()]


def agree(a, b, where, faults):
    if isinstance(a, bool) or isinstance(b, bool) or isinstance(a, str) or a is None:
        if a != b:
            faults.append(f"{where}: {a!r} != {b!r}")
        return
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        whole = isinstance(a, int) and isinstance(b, int)
        if (whole and a != b) or (not whole and abs(a - b) > TOLERANCE):
            faults.append(f"{where}: {a!r} != {b!r}")
        return
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            faults.append(f"{where}: {len(a)} values != {len(b)}")
            return
        for i, (x, y) in enumerate(zip(a, b)):
            agree(x, y, f"{where}[{i}]", faults)
        return
    if isinstance(a, dict) and isinstance(b, dict):
        if set(a) != set(b):
            faults.append(f"{where}: fields {sorted(a)} != {sorted(b)}")
            return
        for k in a:
            if k not in PLACES:
                agree(a[k], b[k], f"{where}.{k}", faults)
        return
    faults.append(f"{where}: {a!r} != {b!r}")


def main():
    linux, windows = lines(sys.argv[1]), lines(sys.argv[2])
    faults = []
    if len(linux) != len(windows):
        faults.append(f"{len(linux)} lines on Linux, {len(windows)} under Wine")
    for n, (a, b) in enumerate(zip(linux, windows), 1):
        agree(a, b, f"line {n}", faults)
    if faults:
        print("\n".join(faults[:40]))
        return 1
    keys = sum(1 for l in linux if "track" in l)
    print(f"{len(linux)} lines agree ({keys} keys)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
