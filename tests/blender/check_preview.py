"""Run inside Blender with a window (under Xvfb): the add-on's live preview follows the stream.

    blender --factory-startup --python check_preview.py -- COMMAND_PORT DATA_PORT GROUP

Registers the add-on, connects through its operator and watches its timer for a few seconds.
Each look: the figure shows the newest frame its timer took (never an older one of a
backlog), bone heads within 1 mm of that frame's segments, and at most a few frames wait
behind it. Once the interface is kept busy for half a second: the next pose jumps to the
stream's present. Then Record in the panel keys 30 frames when it is full. The result is one
line and the exit status.
"""

import math
import os
import sys
import time
from pathlib import Path

import bpy

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "blender"))
import ostra_mocap  # noqa: E402
from ostra_mocap import panel  # noqa: E402

command_port, data_port, group = sys.argv[sys.argv.index("--") + 1:][:3]
ostra_mocap.register()
settings = bpy.context.scene.pallux
settings.command_port, settings.data_port = int(command_port), int(data_port)
settings.multicast_address = group
settings.rotation_sense = os.environ.get("CHECK_SENSE", "measured")
settings.refresh = 30
failures, looks, turned = [], [], [0]


def finish(code, line):
    print(f"check_preview: {line}", flush=True)
    for f in failures[:20]:
        print("  " + f, flush=True)
    os._exit(code)


if "FINISHED" not in bpy.ops.pallux.connect():
    finish(1, f"connect failed: {settings.status}")

session = panel.current()
drained = {}  # number -> frame, every frame the add-on's timer took
taken_last = []
original = session.connection.drain


def watched_drain():
    frames = original()
    for f in frames:
        drained[f.number] = f
    if frames:
        taken_last[:] = [frames[-1].number]
    return frames


session.connection.drain = watched_drain
scale = {"halden": 1.0, "ostra": 0.001}[session.connection.kind]
start = time.monotonic()
stall = {"before": None, "done": False}


def look():
    now = time.monotonic() - start
    applied = session.applied
    if applied is None:
        if now > 5:
            finish(1, "no frame was shown within 5 s")
        return 0.2
    if taken_last and applied != taken_last[0]:
        failures.append(f"shows frame {applied}, the timer took up to {taken_last[0]}")
    # What still waits in the package's queue behind the pose: frames taken before the
    # timer was watched (while connecting), dropped by a full queue or passed over by
    # latest() are not waiting.
    waiting = session.connection.client._counts().queued
    if waiting > 20:  # a fifth of a second at 100 a second: the timer ticks 30 times a second
        failures.append(f"{waiting} frames wait behind the pose of frame {applied}")
    frame = drained[applied]
    figure = session.figures[0]
    obj = figure.object.evaluated_get(bpy.context.evaluated_depsgraph_get())
    by_id = {s.id: s for s in next(k for k in frame.skeletons
                                   if k.id == figure.skeleton_id).segments}
    def place(segment_id):
        s = by_id[segment_id]
        return (s.x * scale, -s.z * scale, s.y * scale)

    for k, ((name, _, _), segment_id) in enumerate(zip(figure.bones, figure.ids)):
        head = obj.matrix_world @ obj.pose.bones[name].head
        d = math.dist(head, place(segment_id))
        if d > 0.001:
            failures.append(f"frame {applied}: {name} {d * 1000:.2f} mm off")
        # Once the sense is known the bones turn with the stream: a tail on its child.
        child = next((j for j, (_, _, up) in enumerate(figure.bones) if up == k), None)
        rest = obj.data.bones[name]
        if session.sense is None or child is None or \
                math.dist(rest.tail_local, obj.data.bones[figure.bones[child][0]].head_local) > 1e-6:
            continue
        d = math.dist(obj.matrix_world @ obj.pose.bones[name].tail, place(figure.ids[child]))
        if d > 0.001:
            failures.append(f"frame {applied}: {name}'s tail {d * 1000:.2f} mm off its child")
        turned[0] += 1
    looks.append(applied)
    if now > 1.5 and not stall["done"]:
        stall["before"] = applied
        stall["done"] = True
        time.sleep(0.5)  # the interface is busy: a backlog of about 50 frames builds
        return 0.05
    if stall["done"] and stall["before"] is not None and applied != stall["before"]:
        jump, stall["before"] = applied - stall["before"], None
        if jump < 40:
            failures.append(f"after a busy half second the pose moved on {jump} frames only")
    if now > 4 and "recording" not in stall:
        # Record through the panel: 30 frames, every second one kept, keyed when full.
        stall["recording"] = True
        settings.frames, settings.every = 30, 2
        bpy.ops.pallux.record()
    if "recording" in stall and not settings.recording and "keyed" not in stall:
        stall["keyed"] = now  # the preview goes on over the keys: a second more of looks
    if "keyed" in stall and now - stall["keyed"] > 1.0:
        action = figure.object.animation_data.action if figure.object.animation_data else None
        keys = {len(c.keyframe_points) for c in action.fcurves} if action else set()
        if keys != {30}:
            failures.append(f"the panel's recording left {sorted(keys)} keys a curve, not 30 "
                            f"({settings.status})")
        ok = not failures and len(set(looks)) > 5 and turned[0] > 0
        finish(0 if ok else 1, f"{len(looks)} looks at frames {looks[0]} to {looks[-1]}, "
                               f"{turned[0]} bones turned with the stream ({session.sense}); "
                               f"{settings.status}; {len(failures)} faults")
    if now > 15:
        finish(1, f"the recording did not end ({settings.status})")
    return 0.2


bpy.app.timers.register(look, first_interval=0.5)
