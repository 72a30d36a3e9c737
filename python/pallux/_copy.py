"""Copies the module's description records into the plain objects of records.py; counts are
kept within the record's capacities whatever they hold. Frames come packed from the module's
queue instead (_packed.py)."""

import ctypes

from . import _records as r
from .records import MarkerSetDef, RigidBodyDef, SkeletonDef, ServerDescription

_TEXT = "latin-1"  # single-byte texts, any byte value


def _count(value, capacity):
    return min(max(value, 0), capacity)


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
