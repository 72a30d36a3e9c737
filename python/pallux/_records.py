"""The client's records as ctypes structures: the layouts of OstraMoCap/PalluxCRecords.h."""

import ctypes
from ctypes import POINTER, c_char, c_char_p, c_float, c_int, c_ubyte, c_uint, c_uint32, c_void_p

MAX_MARKER_SETS = 200
MAX_RIGID_BODIES = 1000
MAX_SKELETONS = 100
MAX_LABELED_MARKERS = 1000
MAX_MARKERS_PER_RIGID_BODY = 10
MAX_DESCRIPTIONS = 200
MAX_SKELETON_RIGID_BODIES = 200
MAX_NAME_LENGTH = 256

DESC_MARKER_SET = 0
DESC_RIGID_BODY = 1
DESC_SKELETON = 2

MarkerData = c_float * 3


class RigidBodySample(ctypes.Structure):
    _fields_ = [
        ("id", c_int),
        ("x", c_float), ("y", c_float), ("z", c_float),
        ("qx", c_float), ("qy", c_float), ("qz", c_float), ("qw", c_float),
        ("markerCount", c_int),
        ("markerPositions", POINTER(MarkerData)),
        ("markerValuesA", POINTER(c_uint32)),
        ("markerValuesB", POINTER(c_uint32)),
        ("extraValue", c_uint32),
    ]


class MarkerSetSample(ctypes.Structure):
    _fields_ = [
        ("name", c_char * MAX_NAME_LENGTH),
        ("markerCount", c_int),
        ("markers", POINTER(MarkerData)),
    ]


class SkeletonSample(ctypes.Structure):
    _fields_ = [
        ("id", c_int),
        ("rigidBodyCount", c_int),
        ("rigidBodies", POINTER(RigidBodySample)),
    ]


class LabeledMarkerSample(ctypes.Structure):
    _fields_ = [
        ("id", c_int),
        ("x", c_float), ("y", c_float), ("z", c_float),
        ("extraValue", c_uint32),
    ]


class FrameOfMocapData(ctypes.Structure):
    _fields_ = [
        ("frameNumber", c_int),
        ("markerSetCount", c_int),
        ("markerSets", MarkerSetSample * MAX_MARKER_SETS),
        ("looseMarkerCount", c_int),
        ("looseMarkers", POINTER(MarkerData)),
        ("rigidBodyCount", c_int),
        ("rigidBodies", RigidBodySample * MAX_RIGID_BODIES),
        ("skeletonCount", c_int),
        ("skeletons", SkeletonSample * MAX_SKELETONS),
        ("labeledMarkerCount", c_int),
        ("labeledMarkers", LabeledMarkerSample * MAX_LABELED_MARKERS),
        ("trailerValue", c_uint32),
        ("timecode", c_uint),
        ("timecodeSubframe", c_uint),
    ]


class MarkerSetDef(ctypes.Structure):
    _fields_ = [
        ("name", c_char * MAX_NAME_LENGTH),
        ("markerCount", c_int),
        ("markerNames", POINTER(c_char_p)),
    ]


class RigidBodyDef(ctypes.Structure):
    _fields_ = [
        ("name", c_char * MAX_NAME_LENGTH),
        ("id", c_int),
        ("secondId", c_int),
        ("x", c_float), ("y", c_float), ("z", c_float),
    ]


class SkeletonDef(ctypes.Structure):
    _fields_ = [
        ("name", c_char * MAX_NAME_LENGTH),
        ("id", c_int),
        ("rigidBodyCount", c_int),
        ("rigidBodies", RigidBodyDef * MAX_SKELETON_RIGID_BODIES),
    ]


class DescriptionEntry(ctypes.Structure):
    _fields_ = [
        ("type", c_int),
        ("def_", c_void_p),  # "def" in C
    ]


class DataDescriptions(ctypes.Structure):
    _fields_ = [
        ("descriptionCount", c_int),
        ("entries", DescriptionEntry * MAX_DESCRIPTIONS),
    ]


class ServerDescription(ctypes.Structure):
    _fields_ = [
        ("connected", c_ubyte),
        ("hostName", c_char * MAX_NAME_LENGTH),
        ("hostIP", c_ubyte * 4),
        ("hostApp", c_char * MAX_NAME_LENGTH),
        ("hostVer", c_ubyte * 4),
        ("protocolVer", c_ubyte * 4),
    ]


class FrameQueueCounts(ctypes.Structure):
    _fields_ = [
        ("received", ctypes.c_longlong),
        ("dropped", ctypes.c_longlong),
        ("skipped", ctypes.c_longlong),
        ("queued", c_int),
        ("capacity", c_int),
    ]


class RotationSenseReport(ctypes.Structure):
    _fields_ = [
        ("sense", c_int),  # 0 unknown, 1 right-hand, 2 left-hand
        ("framesUsed", c_int),
        ("residualRightMm", ctypes.c_double),
        ("residualLeftMm", ctypes.c_double),
    ]


class PackedRecordMaker(ctypes.Structure):
    """The interpreter's functions the module makes a frame's records with (_made.py)."""
    _fields_ = [(name, c_void_p) for name in ("newInt", "newFloat", "newTuple", "setItem",
                                              "newRecord", "addRef", "release")]


# Every record by its C name, for the layout check against a C compiler.
RECORDS = {
    "sRigidBodySample": RigidBodySample,
    "sMarkerSetSample": MarkerSetSample,
    "sSkeletonSample": SkeletonSample,
    "sLabeledMarkerSample": LabeledMarkerSample,
    "sFrameOfMocapData": FrameOfMocapData,
    "sMarkerSetDef": MarkerSetDef,
    "sRigidBodyDef": RigidBodyDef,
    "sSkeletonDef": SkeletonDef,
    "sDescriptionEntry": DescriptionEntry,
    "sDataDescriptions": DataDescriptions,
    "sServerDescription": ServerDescription,
    "sFrameQueueCounts": FrameQueueCounts,
    "sRotationSenseReport": RotationSenseReport,
    "sPackedRecordMaker": PackedRecordMaker,
}
