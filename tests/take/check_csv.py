"""check_csv.py TAKE OUT.csv EVERY [SKELETON]: the CSV that pallux-take wrote holds the
take's values exactly: a row per n-th stored frame with its number, time from the first row
at the stream's pace, and each segment's and rigid body's seven numbers as float32 values
equal to the take's (take_frames.py reads the take)."""

import csv
import struct
import sys

import take_frames

take_path, csv_path, every = sys.argv[1:4]
only = sys.argv[4] if len(sys.argv) > 4 else None
app, (skeletons, bodies), frames = take_frames.take(take_path)
frames = frames[::int(every)]
if only:
    skeletons = [s for s in skeletons if s[0] == only]
    bodies = []
fields = ("x", "y", "z", "qx", "qy", "qz", "qw")
rows = list(csv.reader(open(csv_path, newline="")))
header, rows = rows[0], rows[1:]
want = ["frame", "time"]
for name, _, segments in skeletons:
    want += [f"{name}/{s}.{f}" for s, _ in segments for f in fields]
want += [f"{name}.{f}" for name, _ in bodies for f in fields]
faults = []
if header != want:
    faults.append(f"header {header[:4]}... is not {want[:4]}...")
if len(rows) != len(frames):
    faults.append(f"{len(rows)} rows for {len(frames)} frames")


def f32(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


times = []
for row, (number, by_skeleton, by_body) in zip(rows, frames):
    if int(row[0]) != number:
        faults.append(f"row of frame {row[0]} where the take has {number}")
        continue
    times.append((number, float(row[1])))
    values = []
    for _, sid, segments in skeletons:
        for _, seg_id in segments:
            values += [by_skeleton[sid][seg_id][f] for f in fields]
    for _, bid in bodies:
        values += [by_body[bid][f] for f in fields]
    cells = row[2:]
    if len(cells) != len(values):
        faults.append(f"frame {number}: {len(cells)} values, the take has {len(values)}")
        continue
    for k, (cell, value) in enumerate(zip(cells, values)):
        if f32(cell) != value:
            faults.append(f"frame {number} {header[2 + k]}: {cell} where the take has {value!r}")
# Time runs with the frame numbers at one pace, close to the simulator's 100 a second.
pace = [(t - times[0][1]) / (n - times[0][0]) for n, t in times[1:] if n != times[0][0]]
if times and times[0][1] != 0:
    faults.append(f"the first row's time is {times[0][1]}, not 0")
if pace and not all(abs(p - pace[0]) < 2e-6 for p in pace):
    faults.append("the times do not follow the frame numbers at one pace")
if pace and not 0.0095 < pace[0] < 0.0105:
    faults.append(f"{pace[0]} s per frame number, where the stream sent 100 a second")
print(f"check_csv: {len(rows)} rows, {len(faults)} faults")
for f in faults[:20]:
    print("  " + f)
sys.exit(1 if faults or not rows else 0)
