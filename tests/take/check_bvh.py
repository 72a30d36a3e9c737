"""Run inside Blender: Blender's own BVH importer reads a BVH file that pallux-take wrote,
and at every frame each joint of the imported armature lies within 1 mm of its segment's
position in the take. The take is read by take_frames.py; the expected places follow from
the server's units (Halden metres, Ostra millimetres) and axes (y up; Blender has z up).

    blender -b --factory-startup --python check_bvh.py -- TAKE OUT.bvh SKELETON EVERY
"""

import builtins
import math
import sys
from pathlib import Path

import bpy

sys.path.insert(0, str(Path(__file__).resolve().parent))
import take_frames  # noqa: E402

take_path, bvh_path, skeleton_name, every = sys.argv[sys.argv.index("--") + 1:][:4]
app, (skeletons, _), frames = take_frames.take(take_path)
scale = {"halden": 1.0, "ostra": 0.001}[app.lower()]
name, skeleton_id, segments = next(s for s in skeletons if s[0] == skeleton_name)
frames = [f for f in frames if skeleton_id in f[1]][::int(every)]

# Debian's Blender 3.4 runs on Python 3.11, whose open() no longer takes the mode "rU" that
# this importer still passes; "r" reads the same text. Nothing else of the reader changes.
_open = builtins.open


def _open_without_u(file, mode="r", *args, **kwargs):
    return _open(file, mode.replace("U", "") if isinstance(mode, str) else mode, *args,
                 **kwargs)


builtins.open = _open_without_u
bpy.ops.import_anim.bvh(filepath=bvh_path, global_scale=0.01, rotate_mode="NATIVE",
                        axis_forward="-Z", axis_up="Y", use_fps_scale=False,
                        update_scene_fps=False, update_scene_duration=True)
builtins.open = _open
armature = bpy.context.object
scene = bpy.context.scene
failures, checked = [], 0
first = int(armature.animation_data.action.frame_range[0])
last = int(armature.animation_data.action.frame_range[1])
if last - first + 1 != len(frames):
    failures.append(f"{last - first + 1} frames imported, the take has {len(frames)}")
for i, (number, by_skeleton, _) in enumerate(frames):
    scene.frame_set(first + i)
    dg = bpy.context.evaluated_depsgraph_get()
    obj = armature.evaluated_get(dg)
    for segment_name, segment_id in segments:
        s = by_skeleton[skeleton_id][segment_id]
        want = (s["x"] * scale, -s["z"] * scale, s["y"] * scale)
        head = obj.matrix_world @ obj.pose.bones[segment_name].head
        d = math.dist(head, want)
        checked += 1
        if d > 0.001:
            failures.append(f"frame {number} {segment_name} {d * 1000:.2f} mm off")
print(f"check_bvh: {name}, {len(frames)} frames, {checked} joints checked, "
      f"{len(failures)} off", flush=True)
for f in failures[:20]:
    print("  " + f)
sys.exit(1 if failures or checked == 0 else 0)
