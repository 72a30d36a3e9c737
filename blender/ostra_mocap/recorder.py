"""Recording: frames are kept as they arrive (every n-th, up to a count) and keyed in bulk
when the recording ends, one key per kept frame, at the scene's frame rate with the stream's
frame numbers for time: a lost frame leaves a gap between keys."""

import math

import bpy

from . import convert, figures as figs


class Recording:
    def __init__(self, frames, every=1):
        if frames < 1 or every < 1:
            raise ValueError("Frames and Key every n are at least 1")
        self.wanted = frames
        self.every = every
        self.kept = []
        self._seen = 0
        self._last_number = None
        self.stopped = False  # by the user, before it was full

    @property
    def full(self):
        return len(self.kept) >= self.wanted

    @property
    def done(self):
        """No frame joins it any more: full, or stopped."""
        return self.full or self.stopped

    def add(self, frame):
        """Keeps every n-th new frame until full; a frame number seen just before (the same
        datagram twice) is passed over."""
        if self.done or frame.number == self._last_number:
            return
        self._last_number = frame.number
        if self._seen % self.every == 0:
            self.kept.append(frame)
        self._seen += 1


_LINEAR = bpy.types.Keyframe.bl_rna.properties["interpolation"].enum_items["LINEAR"].value


def _scene_frame(number, first, start, fps, stream_rate):
    return start + (number - first) * fps / stream_rate


def key_frames(recording, figures, props, scale, sense, stream_rate=100.0, start=None,
               progress=None):
    """Keys every figure and prop at each kept frame, in bulk (one array per curve). Returns
    the (first, last) scene frames keyed, or None when nothing was kept.

    stream_rate is the stream's frames a second: one frame number is 1/stream_rate s."""
    frames = recording.kept
    if not frames:
        return None
    scene = bpy.context.scene
    fps = scene.render.fps / scene.render.fps_base
    start = scene.frame_current if start is None else start
    first = frames[0].number
    times = [_scene_frame(f.number, first, start, fps, stream_rate) for f in frames]
    total = len(figures) + len(props)
    for done, figure in enumerate(figures):
        _key_figure(figure, frames, times, scale, sense)
        if progress:
            progress((done + 1) / max(total, 1))
    for done, prop in enumerate(props):
        _key_prop(prop, frames, times, scale, sense)
        if progress:
            progress((len(figures) + done + 1) / max(total, 1))
    lo, hi = math.floor(times[0]), math.ceil(times[-1])
    scene.frame_start = min(scene.frame_start, lo)
    scene.frame_end = max(scene.frame_end, hi)
    return times[0], times[-1]


def _curves(obj, name):
    if obj.animation_data is None:
        obj.animation_data_create()
    if obj.animation_data.action is None:
        obj.animation_data.action = bpy.data.actions.new(name)
    return obj.animation_data.action


def _write(action, path, group, columns, times):
    """One curve per column: the keys (time, value) in one call each."""
    for index, values in enumerate(columns):
        curve = action.fcurves.find(path, index=index)
        if curve is None:
            curve = action.fcurves.new(path, index=index, action_group=group)
        old = len(curve.keyframe_points)
        existing = [0.0] * (2 * old)
        if old:
            curve.keyframe_points.foreach_get("co", existing)
        curve.keyframe_points.add(len(times))
        curve.keyframe_points.foreach_set(
            "co", existing + [v for pair in zip(times, values) for v in pair])
        curve.keyframe_points.foreach_set(
            "interpolation", [_LINEAR] * len(curve.keyframe_points))
        curve.update()


def _key_figure(figure, frames, times, scale, sense):
    n = len(figure.bones)
    locations = [[[], [], []] for _ in range(n)]
    rotations = [[[], [], [], []] for _ in range(n)]
    previous = [None] * n
    kept_times = []
    for frame, time in zip(frames, times):
        by_id = _segments(frame, figure.skeleton_id)
        targets = []
        for rest_rotation, segment_id in zip(figure.rest_rotations, figure.ids):
            body = by_id.get(segment_id)
            if body is None:
                break
            targets.append(convert.world_matrix(body, scale, sense, rest_rotation))
        if len(targets) != n:
            continue  # the figure was not whole in this frame: no key there
        kept_times.append(time)
        for k, basis in enumerate(convert.pose_bases(figure.bones, targets)):
            location, turn, _ = basis.decompose()
            turn = convert.keep_hemisphere(turn, previous[k])
            previous[k] = turn
            for axis in range(3):
                locations[k][axis].append(location[axis])
            for axis in range(4):
                rotations[k][axis].append(turn[axis])
    if not kept_times:
        return
    action = _curves(figure.object, figure.object.name + " take")
    for k, (name, _, _) in enumerate(figure.bones):
        base = f'pose.bones["{bpy.utils.escape_identifier(name)}"]'
        _write(action, base + ".location", name, locations[k], kept_times)
        _write(action, base + ".rotation_quaternion", name, rotations[k], kept_times)


def _key_prop(prop, frames, times, scale, sense):
    locations, rotations, kept_times, previous = [[], [], []], [[], [], [], []], [], None
    for frame, time in zip(frames, times):
        body = next((b for b in frame.rigid_bodies if b.id == prop.body_id), None)
        if body is None:
            continue
        kept_times.append(time)
        location = convert.position(body.x, body.y, body.z, scale)
        turn = convert.keep_hemisphere(convert.rotation(body.qx, body.qy, body.qz, body.qw,
                                                        sense), previous)
        previous = turn
        for axis in range(3):
            locations[axis].append(location[axis])
        for axis in range(4):
            rotations[axis].append(turn[axis])
    if not kept_times:
        return
    action = _curves(prop.object, prop.object.name + " take")
    _write(action, "location", "Object Transforms", locations, kept_times)
    _write(action, "rotation_quaternion", "Object Transforms", rotations, kept_times)


def _segments(frame, skeleton_id):
    for skeleton in frame.skeletons:
        if skeleton.id == skeleton_id:
            return {s.id: s for s in skeleton.segments}
    return {}


def pose_frame(frame, figures, props, scale, sense):
    """Poses every figure and prop from one frame (the live preview)."""
    for figure in figures:
        figs.pose_figure(figure, _segments(frame, figure.skeleton_id), scale, sense)
    for prop in props:
        body = next((b for b in frame.rigid_bodies if b.id == prop.body_id), None)
        if body is not None:
            figs.pose_prop(prop, body, scale, sense)
