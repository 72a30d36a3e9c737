"""Run inside Blender: what keying a recording costs, the add-on's bulk keying against one
keyframe_insert call per bone and frame. A 26-segment skeleton walks 1000 frames made up
here (no stream needed).

    blender -b --factory-startup --python bench/blender/bulk_keys.py
"""

import math
import sys
import time
from collections import namedtuple
from pathlib import Path


sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "blender"))
from ostra_mocap import figures, recorder  # noqa: E402

Def = namedtuple("Def", "name id second_id x y z")
Skel = namedtuple("Skel", "name id rigid_bodies")
Body = namedtuple("Body", "id x y z qx qy qz qw")
Sk = namedtuple("Sk", "id segments")
Frame = namedtuple("Frame", "number skeletons rigid_bodies")

SEGMENTS, FRAMES = 26, 1000
chain = [Def(f"S{i}", i + 1, i, 0.0, 100.0 if i else 900.0, 0.0) for i in range(SEGMENTS)]
models = [Skel("Walker", 1, tuple(chain))]


def frame(n):
    a = 0.3 * math.sin(n / 20)
    q = (math.sin(a / 2), 0.0, 0.0, math.cos(a / 2))
    segs, q_world, at = [], (0.0, 0.0, 0.0, 1.0), [0.0, 900.0, float(n)]
    for i in range(SEGMENTS):
        segs.append(Body(i + 1, at[0], at[1], at[2], *q_world))
        # each joint turns by a about x, carried along the chain
        x, y, z, w = q_world
        q_world = (w * q[0] + x * q[3], y * q[3] + z * q[0], z * q[3] - y * q[0],
                   w * q[3] - x * q[0])
        at = [at[0], at[1] + 100.0, at[2]]
    return Frame(n, (Sk(1, tuple(segs)),), ())


figs, _ = figures.build(models, 0.001)
take = recorder.Recording(FRAMES)
for n in range(FRAMES):
    take.add(frame(n))

started = time.perf_counter()
recorder.key_frames(take, figs, [], 0.001, "right-hand", start=1)
bulk = time.perf_counter() - started
curves = figs[0].object.animation_data.action.fcurves
keys = sum(len(c.keyframe_points) for c in curves)
assert keys == FRAMES * SEGMENTS * 7, keys

figure = figs[0]
n_single = 100
started = time.perf_counter()
for k, f in enumerate(take.kept[:n_single]):
    recorder.pose_frame(f, figs, [], 0.001, "right-hand")
    for name, _, _ in figure.bones:
        pb = figure.object.pose.bones[name]
        pb.keyframe_insert("location", frame=2000 + k)
        pb.keyframe_insert("rotation_quaternion", frame=2000 + k)
single = (time.perf_counter() - started) / n_single

print(f"bulk_keys: {FRAMES} frames x {SEGMENTS} bones keyed in bulk in {bulk:.3f} s "
      f"({1000 * bulk / FRAMES:.3f} ms a frame); posing and keyframe_insert per bone: "
      f"{1000 * single:.3f} ms a frame")
