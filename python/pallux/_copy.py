"""Copies the module's records into the plain objects of records.py. A frame record is valid
only during the data callback, so a frame is copied whole there; counts are kept within the
record's capacities whatever they hold."""

import ctypes
import struct

from . import _records as r
from .records import (Frame, LabeledMarker, MarkerSetDef, RigidBody, RigidBodyDef, Skeleton,
                      SkeletonDef, ServerDescription)

_BODY_STRIDE = ctypes.sizeof(r.RigidBodySample)
# id and the seven numbers of position and orientation lead the record without gaps.
_BODY_HEAD = struct.Struct("=i7f")
_MARKER_COUNT_AT = r.RigidBodySample.markerCount.offset
_MARKERS_AT = r.RigidBodySample.markerPositions.offset
_LABELED = struct.Struct("=i3f4x")
_POINTER = struct.Struct("P")  # native: pointers have no standard size
_INT = struct.Struct("=i")
_TEXT = "latin-1"  # single-byte texts, any byte value


def _count(value, capacity):
    return min(max(value, 0), capacity)


def _bodies(address, count):
    """count rigid-body samples from address, with their markers."""
    if count == 0 or not address:
        return ()
    raw = ctypes.string_at(address, count * _BODY_STRIDE)
    bodies = []
    for at in range(0, count * _BODY_STRIDE, _BODY_STRIDE):
        head = _BODY_HEAD.unpack_from(raw, at)
        markers = ()
        n = _count(_INT.unpack_from(raw, at + _MARKER_COUNT_AT)[0], r.MAX_MARKERS_PER_RIGID_BODY)
        if n:
            where = _POINTER.unpack_from(raw, at + _MARKERS_AT)[0]
            if where:
                values = struct.unpack(f"={3 * n}f", ctypes.string_at(where, 12 * n))
                markers = tuple(values[i:i + 3] for i in range(0, 3 * n, 3))
        bodies.append(RigidBody(*head, markers))
    return tuple(bodies)


def frame(record, stringify):
    """A Frame from a FrameOfMocapData; stringify(timecode, subframe) gives the text."""
    base = ctypes.addressof(record)
    bodies = _bodies(base + r.FrameOfMocapData.rigidBodies.offset,
                     _count(record.rigidBodyCount, r.MAX_RIGID_BODIES))
    skeletons = []
    for i in range(_count(record.skeletonCount, r.MAX_SKELETONS)):
        sample = record.skeletons[i]
        segments = ctypes.cast(sample.rigidBodies, ctypes.c_void_p).value
        skeletons.append(Skeleton(sample.id, _bodies(segments, max(sample.rigidBodyCount, 0))))
    labeled = ()
    n = _count(record.labeledMarkerCount, r.MAX_LABELED_MARKERS)
    if n:
        raw = ctypes.string_at(base + r.FrameOfMocapData.labeledMarkers.offset, n * _LABELED.size)
        labeled = tuple(LabeledMarker(*m) for m in _LABELED.iter_unpack(raw))
    return Frame(record.frameNumber, stringify(record.timecode, record.timecodeSubframe), bodies,
                 tuple(skeletons), labeled)


def server(record):
    return ServerDescription(
        connected=record.connected == 1,
        host_name=record.hostName.decode(_TEXT),
        host_ip=".".join(str(b) for b in record.hostIP),
        app=record.hostApp.decode(_TEXT),
        app_version=tuple(record.hostVer),
        protocol_version=tuple(record.protocolVer),
    )


def _rigid_body_def(d):
    return RigidBodyDef(d.name.decode(_TEXT), d.id, d.secondId, d.x, d.y, d.z)


def descriptions(record):
    """The definitions of a DataDescriptions, in their order; entries of other types are
    left out."""
    models = []
    for i in range(_count(record.descriptionCount, r.MAX_DESCRIPTIONS)):
        entry = record.entries[i]
        if not entry.def_:
            continue
        if entry.type == r.DESC_MARKER_SET:
            d = ctypes.cast(entry.def_, ctypes.POINTER(r.MarkerSetDef)).contents
            names = d.markerNames
            count = max(d.markerCount, 0) if names else 0
            models.append(MarkerSetDef(d.name.decode(_TEXT),
                                       tuple((names[k] or b"").decode(_TEXT) for k in range(count))))
        elif entry.type == r.DESC_RIGID_BODY:
            models.append(_rigid_body_def(ctypes.cast(entry.def_,
                                                      ctypes.POINTER(r.RigidBodyDef)).contents))
        elif entry.type == r.DESC_SKELETON:
            d = ctypes.cast(entry.def_, ctypes.POINTER(r.SkeletonDef)).contents
            bodies = d.rigidBodies[:_count(d.rigidBodyCount, r.MAX_SKELETON_RIGID_BODIES)]
            models.append(SkeletonDef(d.name.decode(_TEXT), d.id,
                                      tuple(_rigid_body_def(b) for b in bodies)))
    return models
