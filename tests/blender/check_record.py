"""Run inside Blender: records a simulator's stream through blender/record.py, saves the
file, opens it again and checks every keyed frame against the frames that arrived: each
bone's head lies on its segment's streamed position, each tail on its first child's (so the
rotations turn the right way), each empty on its rigid body, all within 1 mm. The expected
places follow from the servers' units and axes alone: Halden metres, Ostra millimetres, y up;
Blender metres, z up: (x, y, z) -> (x, -z, y).

    blender -b --factory-startup --python check_record.py -- RECORD_FLAGS... [--render PNG]

Exit status 0 when every check holds; the failures are printed otherwise.
"""

import math
import sys
from pathlib import Path

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
render_to = None
if "--render" in args:
    at = args.index("--render")
    render_to = args[at + 1]
    del args[at:at + 2]

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "blender"))
import record  # noqa: E402

TOLERANCE = 0.001  # metres
STREAM_RATE = 100.0

options = record.parse(args)
received = []
session = record.record(options, on_frame=received.append)
kind = session.connection.kind
scale = {"halden": 1.0, "ostra": 0.001}[kind]
structure = [(f.object.name, f.skeleton_id, [(n, p) for n, _, p in f.bones], f.ids)
             for f in session.figures]
props = [(p.object.name, p.body_id) for p in session.props]
bpy.ops.wm.save_as_mainfile(filepath=str(Path(options.out).resolve()))
bpy.ops.wm.open_mainfile(filepath=str(Path(options.out).resolve()))


def blender_point(x, y, z):
    return (x * scale, -z * scale, y * scale)


def distance(a, b):
    return math.sqrt(sum((p - q) ** 2 for p, q in zip(a, b)))


# The frames record.py kept, and their times: every n-th frame with a number not seen before
# in its count, up to --frames, at its number's time from the first. When the server counts
# again (the numbers drop by more than 100) the take goes on one key step after its latest key.
frames, steps, seen, latest, base, first, arrived = [], [], set(), None, 0, None, 0
for f in received:
    if latest is not None and f.number < latest - 100:
        base, first, seen, latest = max(steps) + options.every, f.number, set(), None
    if first is None:
        first = f.number
    if f.number in seen:
        continue
    seen.add(f.number)
    latest = f.number if latest is None else max(latest, f.number)
    if arrived % options.every == 0 and len(frames) < options.frames:
        frames.append(f)
        steps.append(base + f.number - first)
    arrived += 1
scene = bpy.context.scene
fps = scene.render.fps / scene.render.fps_base
start = 1  # the scene's current frame when the recording began (a new scene's is 1)
failures, checked = [], 0
for frame, step in zip(frames, steps):
    t = start + step * fps / STREAM_RATE
    whole = math.floor(t)
    scene.frame_set(whole, subframe=t - whole)
    depsgraph = bpy.context.evaluated_depsgraph_get()
    for name, skeleton_id, bones, ids in structure:
        obj = bpy.data.objects[name].evaluated_get(depsgraph)
        segments = next(s.segments for s in frame.skeletons if s.id == skeleton_id)
        by_id = {s.id: s for s in segments}
        for k, ((bone, _), segment_id) in enumerate(zip(bones, ids)):
            pose = obj.pose.bones[bone]
            s = by_id[segment_id]
            head = obj.matrix_world @ pose.head
            d = distance(head, blender_point(s.x, s.y, s.z))
            checked += 1
            if d > TOLERANCE:
                failures.append(f"frame {frame.number} {bone} head {d * 1000:.2f} mm off")
            child = next((j for j, (_, p) in enumerate(bones) if p == k), None)
            if child is not None:
                c = by_id[ids[child]]
                want = blender_point(c.x, c.y, c.z)
                rest = obj.data.bones[bone]
                if distance(rest.tail_local, obj.data.bones[bones[child][0]].head_local) < 1e-6:
                    d = distance(obj.matrix_world @ pose.tail, want)
                    checked += 1
                    if d > TOLERANCE:
                        failures.append(f"frame {frame.number} {bone} tail {d * 1000:.2f} mm "
                                        "off its child")
    for name, body_id in props:
        obj = bpy.data.objects[name].evaluated_get(depsgraph)
        b = next(b for b in frame.rigid_bodies if b.id == body_id)
        d = distance(obj.matrix_world.translation, blender_point(b.x, b.y, b.z))
        checked += 1
        if d > TOLERANCE:
            failures.append(f"frame {frame.number} {name} {d * 1000:.2f} mm off")

restarted = sum(1 for a, b in zip(received, received[1:]) if b.number < a.number - 100)
# The scene covers the take.
end_needed = start + max(steps) * fps / STREAM_RATE
if scene.frame_end < math.ceil(end_needed) - 1e-9:
    failures.append(f"the scene ends at {scene.frame_end}, before the take's {end_needed:g}")
keyed = {len(c.keyframe_points) for o in bpy.data.objects if o.animation_data
         for c in o.animation_data.action.fcurves}
if keyed != {len(frames)}:
    failures.append(f"keys per curve {sorted(keyed)}, not {len(frames)}")

if render_to and not failures:
    # A frame of the walk, seen from the side and a little above, in the Workbench engine.
    for obj in [o for o in scene.objects if o.name in ("Cube", "Light")]:
        bpy.data.objects.remove(obj)  # the new scene's own, not the take's
    def root_at(when):
        scene.frame_set(when)
        dg = bpy.context.evaluated_depsgraph_get()
        hips = bpy.data.objects[structure[0][0]].evaluated_get(dg)
        return hips.matrix_world @ hips.pose.bones[structure[0][2][0][0]].head

    shown = round(start + 0.6 * (end_needed - start))
    heading = root_at(shown + 2) - root_at(shown - 2)
    root = root_at(shown)
    heading.z = 0
    side = heading.cross(type(root)((0, 0, 1))).normalized()  # the walker's right
    camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    scene.collection.objects.link(camera)
    camera.location = root + side * 5.5 + type(root)((0, 0, 0.6))
    camera.location.z = 1.4
    direction = root + type(root)((0, 0, -0.1)) - camera.location
    camera.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    scene.camera = camera
    floor = bpy.data.meshes.new("Floor")
    floor.from_pydata([(-20, -20, 0), (20, -20, 0), (20, 20, 0), (-20, 20, 0)], [],
                      [(0, 1, 2, 3)])
    scene.collection.objects.link(bpy.data.objects.new("Floor", floor))
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.show_shadows = True
    scene.render.resolution_x, scene.render.resolution_y = 640, 480
    scene.render.filepath = str(Path(render_to).resolve())
    Path(render_to).parent.mkdir(parents=True, exist_ok=True)
    bpy.ops.render.render(write_still=True)

print(f"check_record: {kind}, {len(frames)} frames ({restarted} restarts), {checked} places "
      f"checked, {len(failures)} off")
for line in failures[:20]:
    print("  " + line)
sys.exit(1 if failures or not frames or checked == 0 else 0)
