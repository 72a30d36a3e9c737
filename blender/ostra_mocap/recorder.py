"""Recording: frames are kept as they arrive (every n-th, up to a count) and keyed in bulk
when the recording ends, one key per kept frame, at the scene's frame rate with the stream's
frame numbers for time: a lost frame leaves a gap between keys, a late one is keyed at its
own number's time."""

import math

import bpy

from . import convert, figures as figs


# Frame numbers that drop by more than this start a new count (a server restarted); a smaller
# drop is a frame overtaken on the way, keyed at its own number's time.
RESTART_DROP = 100


class Recording:
    """The frames of one recording: every n-th frame that arrives, a frame number seen
    before passed over, up to the count wanted. Each kept frame has a step, its time in frame
    numbers from the first: when the server starts counting again, the take goes on one key
    step after its latest key, so every recorded frame becomes keys."""

    def __init__(self, frames, every=1):
        if frames < 1 or every < 1:
            raise ValueError("Frames and Key every n are at least 1")
        self.wanted = frames
        self.every = every
        self.kept = []
        self.steps = []  # of each kept frame
        self._arrived = 0
        self._seen = set()  # frame numbers of this count
        self._latest = None  # highest number of this count
        self._origin = 0  # step of number 0 in this count
        self.stopped = False  # by the user, before it was full

    @property
    def full(self):
        return len(self.kept) >= self.wanted

    @property
    def done(self):
        """No frame joins it any more: full, or stopped."""
        return self.full or self.stopped

    def add(self, frame):
        if self.done:
            return
        n = frame.number
        if self._latest is None:
            self._origin = -n
        elif n < self._latest - RESTART_DROP:  # a new count: after the latest key
            self._origin = max(self.steps) + self.every - n if self.steps else -n
            self._seen.clear()
            self._latest = None
        if n in self._seen:
            return  # the same frame again
        self._seen.add(n)
        self._latest = n if self._latest is None else max(self._latest, n)
        if self._arrived % self.every == 0:
            self.kept.append(frame)
            self.steps.append(self._origin + n)
        self._arrived += 1


_LINEAR = bpy.types.Keyframe.bl_rna.properties["interpolation"].enum_items["LINEAR"].value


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
    times = [start + step * fps / stream_rate for step in recording.steps]
    total = len(figures) + len(props)
    for done, figure in enumerate(figures):
        _key_figure(figure, frames, times, scale, sense)
        if progress:
            progress((done + 1) / max(total, 1))
    for done, prop in enumerate(props):
        _key_prop(prop, frames, times, scale, sense)
        if progress:
            progress((len(figures) + done + 1) / max(total, 1))
    lo, hi = min(times), max(times)
    scene.frame_start = min(scene.frame_start, math.floor(lo))
    scene.frame_end = max(scene.frame_end, math.ceil(hi))
    # The new keys take their figures now, not at some later redraw (over a live pose set
    # meanwhile).
    bpy.context.view_layer.update()
    return lo, hi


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
