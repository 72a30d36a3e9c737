"""Records made by the module itself from a frame's packed bytes, through the interpreter's
own functions (PalluxClient_MakePackedBodies in PalluxC.h): each field costs there a fraction
of what unpacking it here costs. Without them (an older module, or an interpreter that does
not hand out tuple's maker) frames are unpacked in Python, to the same records."""

import ctypes
from ctypes import c_int, c_void_p, py_object

from ._records import PackedRecordMaker
from .records import LabeledMarker, RigidBody

_TP_NEW = 65  # Py_tp_new, of the interpreter's type slots


class Made:
    """The module's two record makers for one library, called with the interpreter lock held.
    bodies(data, first, count) and labeled(data) return the records, or None for bytes the
    module does not take for a packed frame."""

    def __init__(self, path):
        # A handle of the interpreter's own, so that declaring its functions here changes
        # nothing of ctypes.pythonapi for other code.
        api = ctypes.PyDLL(ctypes.pythonapi._name, handle=ctypes.pythonapi._handle)
        get_slot = api.PyType_GetSlot
        get_slot.restype, get_slot.argtypes = c_void_p, [py_object, c_int]
        # Before Python 3.10 a built-in type has no slots to ask for: SystemError.
        tuple_new = get_slot(tuple, _TP_NEW)
        if not tuple_new:
            raise OSError("no maker of tuples")

        def address(function):
            return ctypes.cast(function, c_void_p).value

        self._maker = PackedRecordMaker(
            address(api.PyLong_FromLong), address(api.PyFloat_FromDouble),
            address(api.PyTuple_New), address(api.PyTuple_SetItem), tuple_new,
            address(api.Py_IncRef), address(api.Py_DecRef))
        library = ctypes.PyDLL(path)  # the same module; its calls keep the interpreter lock
        make_bodies = library.PalluxClient_MakePackedBodies  # AttributeError: an older module
        make_labeled = library.PalluxClient_MakePackedLabeledMarkers
        # No argtypes, for the cost of each call: a byref'd maker, the bytes, ints, objects.
        # The module never returns NULL without the interpreter's error set (ctypes would
        # crash on it): bytes that are no packed frame give back None.
        make_bodies.restype = make_labeled.restype = py_object
        maker, body, marker = ctypes.byref(self._maker), py_object(RigidBody), py_object(
            LabeledMarker)
        none = py_object(None)
        self._keep = (library, maker, body, marker, none)

        def bodies(data, first, count):
            return make_bodies(maker, data, len(data), first, count, body, none)

        def labeled(data):
            return make_labeled(maker, data, len(data), marker, none)

        self.bodies, self.labeled = bodies, labeled


def load(path):
    """The Made of the module at path, or None where it cannot make records."""
    try:
        return Made(str(path))
    except (AttributeError, OSError, SystemError):
        return None
