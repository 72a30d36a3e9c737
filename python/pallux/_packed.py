"""Frames decoded lazily from the packed copy that the module's frame queue hands out (the
layout of sPackedFrameHead in OstraMoCap/PalluxC.h). A frame keeps its bytes and decodes a
part the first time it is read: the module makes its records (_made.py) where it can, and
otherwise each part is unpacked here in one pass of struct over a block of records."""

import struct
from itertools import accumulate, chain, islice, repeat

from .records import LabeledMarker, RigidBody

HEAD = struct.Struct("=iIIiiiii")
_SKELETON = struct.Struct("=ii")
_BODY = struct.Struct("=i7f")
_COUNT = struct.Struct("=i")
_LABELED = struct.Struct("=i3f")
_POINT = struct.Struct("=3f")
# The packed records by their C names, for the layout check against a C compiler.
PACKED = {"sPackedFrameHead": HEAD, "sPackedSkeleton": _SKELETON, "sPackedBody": _BODY,
          "sPackedMarker": _LABELED}
_new = tuple.__new__
# Records are built in C loops, map(_new, repeat(cls), zip(fields, fields, ...)): no Python
# step per body or marker. zip regroups one flat run of a block's fields into each record's
# values and, since tuple.__new__ only copies them, reuses its tuple for the next record: a
# record costs one tuple, its own.
_BODIES = repeat(RigidBody)
_LABELED_MARKERS = repeat(LabeledMarker)
_NO_MARKERS_EACH = repeat(())
# The module's record makers (_made.Made), once a client has loaded the module; None: every
# record is unpacked here.
_made = None


def make_records_with(made):
    """Has frames make their records with made (a _made.Made), or unpack them here (None)."""
    global _made
    _made = made


class _Run:
    """Unpacks a block of records of one format into flat runs of their fields, each run up
    to _Run.CHUNK records in one pass of a Struct made once for its count."""
    CHUNK = 64

    def __init__(self, unit, arity):
        self.arity = arity  # fields of a record
        self.size = struct.calcsize("=" + unit)
        self.structs = [struct.Struct("=" + unit * n) for n in range(self.CHUNK + 1)]

    def runs(self, data, start, count):
        """The fields of `count` records from `start`, as a list of flat tuples."""
        if count <= self.CHUNK:
            return [self.structs[count].unpack_from(data, start)]
        whole = count - count % self.CHUNK
        end = start + self.size * whole
        runs = list(self.structs[self.CHUNK].iter_unpack(memoryview(data)[start:end]))
        runs.append(self.structs[count - whole].unpack_from(data, end))
        return runs

    def fields(self, data, start, count):
        """The same as one iterable."""
        runs = self.runs(data, start, count)
        return runs[0] if len(runs) == 1 else chain.from_iterable(runs)

    def records(self, cls, tail, data, start, count):
        """The records, made by cls (a repeat of the class) from each record's fields and
        then tail's next (a repeat of the last field's value, or None)."""
        made = []
        for run in self.runs(data, start, count):
            f = iter(run)
            made.extend(map(_new, cls, zip(*(f,) * self.arity, *(() if tail is None
                                                                 else (tail,)))))
        return tuple(made)


_BODY_RUN = _Run("i7f", 8)
_COUNT_RUN = _Run("i", 1)
_POINT_RUN = _Run("3f", 3)
_LABELED_RUN = _Run("i3f", 4)
_SKELETON_RUN = _Run("ii", 2)
# Most blocks fit one run: their Struct by count, and the records made in one expression
# below, without _Run's general path (each frame pays the steps around a block's decoding,
# and a small frame's blocks are short).
_BODY_STRUCTS = _BODY_RUN.structs
_LABELED_STRUCTS = _LABELED_RUN.structs
_POINT_STRUCTS = _POINT_RUN.structs
_COUNT_STRUCTS = _COUNT_RUN.structs
_CHUNK = _Run.CHUNK


def _bare_bodies(data, start, count):
    """count RigidBody records from start, none with markers."""
    if count <= _CHUNK:
        f = iter(_BODY_STRUCTS[count].unpack_from(data, start))
        return tuple(map(_new, _BODIES, zip(f, f, f, f, f, f, f, f, _NO_MARKERS_EACH)))
    return _BODY_RUN.records(_BODIES, _NO_MARKERS_EACH, data, start, count)


def _counts(data, start, count):
    """count ints from start, as a tuple."""
    if count <= _CHUNK:
        return _COUNT_STRUCTS[count].unpack_from(data, start)
    return tuple(_COUNT_RUN.fields(data, start, count))


class _Bodies:
    """The bodies block of one packed frame (free bodies, then every skeleton's segments)
    with their markers. Frames and their skeletons share it; it refers to neither, so a
    frame goes as soon as its last reference does."""
    __slots__ = ("data", "start", "counts", "markers", "free", "total", "marker_total",
                 "free_markers", "starts")

    def __init__(self, data, skeletons, free, total, marker_total):
        self.data = data
        self.start = HEAD.size + _SKELETON.size * skeletons
        self.counts = self.start + _BODY.size * total
        self.markers = self.counts + _COUNT.size * total
        self.free = free
        self.total = total
        self.marker_total = marker_total
        self.free_markers = None  # the markers of the free bodies, which come first
        self.starts = None  # where each body's markers start among the frame's, and the end

    def range(self, first, count):
        """Bodies first .. first + count - 1 as RigidBody: the free bodies (first 0) or one
        skeleton's segments."""
        if count == 0:
            return ()
        data = self.data
        if _made is not None:
            made = _made.bodies(data, first, count)
            if made is not None:  # None: bytes the module does not take for a packed frame
                return made
        start = self.start + _BODY.size * first
        if self.marker_total == 0 or (first >= self.free and
                                      self._free_markers() == self.marker_total):
            return _bare_bodies(data, start, count)
        v = iter(_BODY_STRUCTS[count].unpack_from(data, start) if count <= _CHUNK
                 else _BODY_RUN.fields(data, start, count))
        if first == 0:
            low = 0
            counts = _counts(data, self.counts, count)
            points = sum(counts)
            if count == self.free:  # the free bodies' markers, which skeletons look at
                self.free_markers = points
        else:
            low = self._starts()[first]
            counts = self._starts_counts(first, count)
            points = sum(counts)
        at = self.markers + _POINT.size * low
        p = iter(_POINT_STRUCTS[points].unpack_from(data, at) if points <= _CHUNK
                 else _POINT_RUN.fields(data, at, points))
        # Each body takes its count of the range's markers in turn.
        markers = map(tuple, map(islice, repeat(zip(p, p, p)), counts))
        return tuple(map(_new, _BODIES, zip(v, v, v, v, v, v, v, v, markers)))

    def _starts_counts(self, first, count):
        starts = self._starts()
        return tuple(starts[i + 1] - starts[i] for i in range(first, first + count))

    def _free_markers(self):
        if self.free_markers is None:
            self.free_markers = sum(_counts(self.data, self.counts, self.free))
        return self.free_markers

    def _starts(self):
        # Only for markers on skeletons' segments: a pass over every body's count.
        if self.starts is None:
            self.starts = (0, *accumulate(_COUNT_RUN.fields(self.data, self.counts,
                                                            self.total)))
        return self.starts


def timecode_text(timecode, subframe):
    """The timecode words of a frame as "HH:MM:SS:FF.S"."""
    # The module's PalluxClient_TimecodeStringify, without a call into it for every frame: the
    # words as unsigned 32 bits, one byte a field, the subframe printed signed.
    timecode &= 0xFFFFFFFF
    subframe &= 0xFFFFFFFF
    two = _TWO_DIGITS
    return (f"{two[timecode >> 24]}:{two[(timecode >> 16) & 255]}:{two[(timecode >> 8) & 255]}"
            f":{two[timecode & 255]}.{subframe - (subframe >> 31 << 32)}")


_TWO_DIGITS = tuple("%02d" % n for n in range(256))  # a field of a timecode, as printed
_SKELETON_STRUCTS = _SKELETON_RUN.structs
_unpack_head = HEAD.unpack_from


class Frame:
    """One frame of the stream: number, timecode ("HH:MM:SS:FF.S"), rigid_bodies,
    skeletons, labeled_markers. Unpacks as the five of them, in this order."""

    # Taking a frame costs only its head: the bodies block and each part are made when read.
    __slots__ = ("number", "_data", "_head", "_layouts", "_block", "_timecode", "_bodies",
                 "_skeletons", "_labeled")

    def __init__(self, data, layouts):
        head = _unpack_head(data)
        self._data = data
        self._head = head
        self.number = head[0]
        self._layouts = layouts
        self._block = self._timecode = self._bodies = self._skeletons = self._labeled = None

    @property
    def timecode_words(self):
        """The packed timecode and its subframe."""
        return self._head[1:3]

    @property
    def timecode(self):
        if self._timecode is None:
            head = self._head
            self._timecode = timecode_text(head[1], head[2])
        return self._timecode

    def _bodies_block(self):
        block = self._block
        if block is None:
            h = self._head
            block = self._block = _Bodies(self._data, h[4], h[3], h[3] + h[5], h[7])
        return block

    @property
    def rigid_bodies(self):
        """The free rigid bodies, as RigidBody."""
        if self._bodies is None:
            self._bodies = self._bodies_block().range(0, self._head[3])
        return self._bodies

    @property
    def skeletons(self):
        """The skeletons, as Skeleton, in the server's order."""
        if self._skeletons is None:
            head = self._head
            count = head[4]
            if count == 0:
                self._skeletons = ()
                return ()
            block = self._bodies_block()
            first = head[3]
            layout = self._layouts.get
            f = iter(_SKELETON_STRUCTS[count].unpack_from(self._data, HEAD.size)
                     if count <= _CHUNK else _SKELETON_RUN.fields(self._data, HEAD.size, count))
            skeletons = []
            for sid, segments in zip(f, f):
                skeletons.append(Skeleton(block, sid, first, segments, layout(sid)))
                first += segments
            self._skeletons = tuple(skeletons)
        return self._skeletons

    @property
    def labeled_markers(self):
        if self._labeled is None:
            if _made is not None:
                self._labeled = _made.labeled(self._data)
                if self._labeled is not None:
                    return self._labeled
            head = self._head
            count = head[6]
            # After the head, the skeletons, each body with its marker count, the markers.
            start = (HEAD.size + _SKELETON.size * head[4] +
                     (_BODY.size + _COUNT.size) * (head[3] + head[5]) + _POINT.size * head[7])
            if count <= _CHUNK:
                f = iter(_LABELED_STRUCTS[count].unpack_from(self._data, start))
                self._labeled = tuple(map(_new, _LABELED_MARKERS, zip(f, f, f, f)))
            else:
                self._labeled = _LABELED_RUN.records(_LABELED_MARKERS, None, self._data, start,
                                                     count)
        return self._labeled

    def skeleton(self, key):
        """The skeleton of this id (an int) or of this name (the model definitions'), or
        None."""
        for s in self.skeletons:
            if s.id == key or (s.layout is not None and s.layout.name == key):
                return s
        return None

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

    __slots__ = ("id", "layout", "_block", "_first", "_count", "_segments", "_by_id")

    def __init__(self, block, sid, first, count, layout):
        self.id = sid
        self.layout = layout
        self._block = block
        self._first = first
        self._count = count
        self._segments = self._by_id = None

    @property
    def segments(self):
        if self._segments is None:
            self._segments = self._block.range(self._first, self._count)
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
