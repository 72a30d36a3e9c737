"""Frames decoded lazily from the packed copy that the module's frame queue hands out (the
layout of sPackedFrameHead in OstraMoCap/PalluxC.h). A frame keeps its bytes and decodes a
part the first time it is read, each part in one pass of struct over a block of records."""

import struct
from itertools import accumulate

from .records import LabeledMarker, RigidBody

HEAD = struct.Struct("=iIIiiiii")
_SKELETON = struct.Struct("=ii")
_BODY = struct.Struct("=i7f")
_COUNT = struct.Struct("=i")
_LABELED = struct.Struct("=i3f")
_NO_MARKERS = ((),)
_new = tuple.__new__


class _Layout:
    """Where each block of one packed frame starts."""
    __slots__ = ("bodies", "counts", "markers", "labeled")

    def __init__(self, skeletons, bodies, markers):
        self.bodies = HEAD.size + _SKELETON.size * skeletons
        self.counts = self.bodies + _BODY.size * bodies
        self.markers = self.counts + _COUNT.size * bodies
        self.labeled = self.markers + 12 * markers


class Frame:
    """One frame of the stream: number, timecode ("HH:MM:SS:FF.S"), rigid_bodies,
    skeletons, labeled_markers. Unpacks as the five of them, in this order."""

    __slots__ = ("number", "timecode_words", "_data", "_head", "_at", "_layouts",
                 "_stringify", "_timecode", "_bodies", "_skeletons", "_labeled",
                 "_marker_starts")

    def __init__(self, data, layouts, stringify):
        head = HEAD.unpack_from(data)
        self._data = data
        self._head = head
        self.number = head[0]
        self.timecode_words = (head[1], head[2])  # the packed timecode and its subframe
        self._at = _Layout(head[4], head[3] + head[5], head[7])
        self._layouts = layouts
        self._stringify = stringify
        self._timecode = self._bodies = self._skeletons = self._labeled = None
        self._marker_starts = None

    @property
    def timecode(self):
        if self._timecode is None:
            self._timecode = self._stringify(*self.timecode_words)
        return self._timecode

    @property
    def rigid_bodies(self):
        """The free rigid bodies, as RigidBody."""
        if self._bodies is None:
            self._bodies = self._body_range(0, self._head[3])
        return self._bodies

    @property
    def skeletons(self):
        """The skeletons, as Skeleton, in the server's order."""
        if self._skeletons is None:
            skeletons = []
            first = self._head[3]
            for sid, count in _SKELETON.iter_unpack(
                    memoryview(self._data)[HEAD.size:self._at.bodies]):
                skeletons.append(Skeleton(self, sid, first, count, self._layouts.get(sid)))
                first += count
            self._skeletons = tuple(skeletons)
        return self._skeletons

    @property
    def labeled_markers(self):
        if self._labeled is None:
            start = self._at.labeled
            self._labeled = tuple(_new(LabeledMarker, m) for m in _LABELED.iter_unpack(
                memoryview(self._data)[start:start + _LABELED.size * self._head[6]]))
        return self._labeled

    def skeleton(self, key):
        """The skeleton of this id (an int) or of this name (the model definitions'), or
        None."""
        for s in self.skeletons:
            if s.id == key or (s.layout is not None and s.layout.name == key):
                return s
        return None

    def _body_range(self, first, count):
        if count == 0:
            return ()
        start = self._at.bodies + _BODY.size * first
        values = _BODY.iter_unpack(memoryview(self._data)[start:start + _BODY.size * count])
        if self._head[7] == 0:
            return tuple([_new(RigidBody, v + _NO_MARKERS) for v in values])
        return tuple(_new(RigidBody, v + (self._markers(first + i),))
                     for i, v in enumerate(values))

    def _markers(self, body):
        if self._marker_starts is None:
            at = self._at.counts
            counts = struct.unpack_from(f"={self._head[3] + self._head[5]}i", self._data, at)
            self._marker_starts = (0, *accumulate(counts))
        first, end = self._marker_starts[body], self._marker_starts[body + 1]
        if first == end:
            return ()
        values = struct.unpack_from(f"={3 * (end - first)}f", self._data,
                                    self._at.markers + 12 * first)
        return tuple(values[i:i + 3] for i in range(0, len(values), 3))

    def __iter__(self):
        return iter((self.number, self.timecode, self.rigid_bodies, self.skeletons,
                     self.labeled_markers))

    def __repr__(self):
        h = self._head
        return (f"Frame(number={h[0]}, timecode={self.timecode!r}, rigid_bodies={h[3]}, "
                f"skeletons={h[4]}, labeled_markers={h[6]})")


class Skeleton:
    """One skeleton of a frame: id, segments (RigidBody, in the server's order) and, once
    the client has read the model definitions, its layout (a SkeletonLayout) and each
    segment by name. Unpacks as (id, segments)."""

    __slots__ = ("id", "layout", "_frame", "_first", "_count", "_segments", "_by_id")

    def __init__(self, frame, sid, first, count, layout):
        self.id = sid
        self.layout = layout
        self._frame = frame
        self._first = first
        self._count = count
        self._segments = self._by_id = None

    @property
    def segments(self):
        if self._segments is None:
            self._segments = self._frame._body_range(self._first, self._count)
        return self._segments

    @property
    def name(self):
        """The skeleton's name in the model definitions, or None."""
        return self.layout.name if self.layout is not None else None

    def segment(self, name):
        """The segment (RigidBody) that the layout names so, or None: unknown name, no layout
        read yet, or a segment the frame does not hold."""
        if self.layout is None:
            return None
        definition = self.layout.segment(name)
        if definition is None:
            return None
        if self._by_id is None:
            self._by_id = {s.id: s for s in self.segments}
        return self._by_id.get(definition.id)

    def by_name(self):
        """{segment name: RigidBody} for the segments of this frame that the layout names."""
        if self.layout is None:
            return {}
        if self._by_id is None:
            self._by_id = {s.id: s for s in self.segments}
        return {d.name: self._by_id[d.id] for d in self.layout.segments if d.id in self._by_id}

    def __iter__(self):
        return iter((self.id, self.segments))

    def __repr__(self):
        return f"Skeleton(id={self.id}, name={self.name!r}, segments={self._count})"
