"""Frames decoded from packed copies built here, byte by byte, in the layout of
sPackedFrameHead: every part of a frame and each body's markers, wherever markers sit, with
the records made by the module and unpacked in Python."""

import ctypes.util
import gc
import struct
import sys

import pytest

from pallux import LabeledMarker, RigidBody, _library, _made, _packed
from pallux.records import Frame


@pytest.fixture(params=["module", "python"])
def maker(request):
    """Frames make their records with the module's makers, or unpack them in Python."""
    before = _packed._made
    made = _made.load(_library.find()) if request.param == "module" else None
    assert (made is None) == (request.param == "python"), "the module makes no records"
    _packed.make_records_with(made)
    yield request.param
    _packed.make_records_with(before)


def body(bid, markers=()):
    """A body of the case: id, a pose made from the id, its markers."""
    return (bid, *(bid + k / 8 for k in range(1, 8)), tuple(markers))


def pack(number, free, skeletons, labeled, timecode=(0x01020304, 7)):
    """The packed frame of free bodies, skeletons [(id, [body])] and labeled markers."""
    bodies = list(free) + [b for _, segments in skeletons for b in segments]
    points = [p for b in bodies for p in b[8]]
    out = [struct.pack("=iIIiiiii", number, *timecode, len(free), len(skeletons),
                       sum(len(s) for _, s in skeletons), len(labeled), len(points))]
    out += [struct.pack("=ii", sid, len(segments)) for sid, segments in skeletons]
    out += [struct.pack("=i7f", *b[:8]) for b in bodies]
    out += [struct.pack("=i", len(b[8])) for b in bodies]
    out += [struct.pack("=3f", *p) for p in points]
    out += [struct.pack("=i3f", *m) for m in labeled]
    return b"".join(out)


M = [(1.5, 2.5, 3.5), (4.0, 5.0, 6.0), (-1.0, 0.25, 8.0), (9.0, 9.5, 10.0)]
CASES = {
    "empty": ([], [], []),
    "bodies without markers": ([body(1), body(2)], [], []),
    "bodies with markers": ([body(1, M[:3]), body(2), body(3, M[3:])], [], []),
    "markers only on segments": ([body(1)], [(5, [body(10), body(11, M[:2])]),
                                             (6, [body(20, M[2:])])], []),
    "markers everywhere": ([body(1, M[:1])], [(5, [body(10, M[1:2])]), (6, []),
                                              (7, [body(30), body(31, M[2:])])],
                           [(3, 1.0, 2.0, 3.0), (4, -4.0, 5.0, 6.5)]),
    "segments and labeled markers only": ([], [(9, [body(40), body(41)])],
                                          [(1, 0.5, 0.5, 0.5)]),
    # Blocks decoded in runs of 64 records: at the runs' edges and beyond one run.
    "long blocks": ([body(i, M[:i % 3]) for i in range(1, 71)],
                    [(5, [body(100 + i) for i in range(64)]),
                     (6, [body(200 + i, M[i % 4:]) for i in range(129)])],
                    [(i, i / 2, -i / 4, 1.0) for i in range(150)]),
}


@pytest.mark.parametrize("case", CASES)
def test_every_part_decodes_as_it_was_packed(case, maker):
    free, skeletons, labeled = CASES[case]
    frame = Frame(pack(42, free, skeletons, labeled), {})
    number, timecode, bodies, decoded, markers = frame
    assert (number, timecode) == (42, "01:02:03:04.7")
    assert bodies == tuple(RigidBody(*b) for b in free)
    assert all(type(b) is RigidBody for b in bodies)
    assert [(s.id, s.segments) for s in decoded] == [
        (sid, tuple(RigidBody(*b) for b in segments)) for sid, segments in skeletons]
    assert all(type(b) is RigidBody for s in decoded for b in s.segments)
    assert markers == tuple(LabeledMarker(*m) for m in labeled)
    assert all(type(m) is LabeledMarker for m in markers)
    assert hash(markers) == hash(tuple(LabeledMarker(*m) for m in labeled))
    assert bodies[:1] == tuple(b._replace() for b in bodies[:1])


@pytest.mark.parametrize("case", CASES)
def test_parts_read_in_any_order_agree(case, maker):
    # Skeletons before free bodies, and the other way: each part finds its own markers.
    free, skeletons, labeled = CASES[case]
    data = pack(1, free, skeletons, labeled)
    first, second = Frame(data, {}), Frame(data, {})
    late = [s.segments for s in first.skeletons], first.rigid_bodies
    early = second.rigid_bodies, [s.segments for s in second.skeletons]
    assert late == early[::-1]


def test_records_made_and_dropped_leave_nothing_behind(maker):
    # A reference the makers keep or lose shows in the records' types and the float made.
    free, skeletons, labeled = CASES["markers everywhere"]
    data = pack(3, free, skeletons, labeled)

    def read(times):
        for _ in range(times):
            frame = Frame(data, {})
            frame.rigid_bodies, frame.labeled_markers, [s.segments for s in frame.skeletons]

    read(10)
    gc.collect()
    types, objects = (sys.getrefcount(RigidBody), sys.getrefcount(LabeledMarker)), len(
        gc.get_objects())
    read(1000)
    gc.collect()
    assert (sys.getrefcount(RigidBody), sys.getrefcount(LabeledMarker)) == types
    assert len(gc.get_objects()) <= objects + 10


@pytest.mark.parametrize("cut", [1, 4, 20])
def test_a_frame_short_of_its_counts_fails_as_in_python(cut, maker):
    # Bytes the module does not take for a packed frame are unpacked in Python, which tells.
    free, skeletons, labeled = CASES["markers everywhere"]
    frame = Frame(pack(3, free, skeletons, labeled)[:-cut], {})
    with pytest.raises(struct.error):
        frame.labeled_markers


def test_a_module_without_the_makers_leaves_the_unpacking_to_python():
    assert _made.load(ctypes.util.find_library("c")) is None
