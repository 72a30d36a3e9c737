"""pallux: receive a Pallux motion-capture stream in Python, through the OstraMoCap module's
C interface.

    import pallux

    with pallux.connect(server="127.0.0.1") as client:
        for frame in client.frames(timeout=2.0):
            print(frame.number, frame.timecode, frame.rigid_bodies)

The module is found through the OSTRAMOCAP_LIBRARY variable (its file path), then beside
this package (a wheel that carries it), then in the installed prefixes (<prefix>/lib), then
in the build folders of the source tree.
"""

import atexit
import ctypes

from . import _library
from ._library import LibraryNotFoundError
from .client import Client, ClientClosed, FrameTimeout, PalluxError, connect, timecode_text
from .records import (CONVENTIONS, Frame, LabeledMarker, MarkerSetDef, RigidBody, RigidBodyDef,
                      RotationSenseReport, Segment, ServerConvention, ServerDescription,
                      Skeleton, SkeletonDef, SkeletonLayout)

__all__ = [
    "CONVENTIONS", "Client", "ClientClosed", "Frame", "FrameTimeout", "LabeledMarker",
    "LibraryNotFoundError", "MarkerSetDef", "PalluxError", "RigidBody", "RigidBodyDef",
    "RotationSenseReport", "Segment", "ServerConvention", "ServerDescription", "Skeleton",
    "SkeletonDef", "SkeletonLayout", "connect", "set_message_handler", "set_verbosity",
    "timecode_text", "version",
]

__version__ = "2.4.0"


def version():
    """The module's version: (2, 4, 0, 0)."""
    bytes4 = (ctypes.c_ubyte * 4)()
    _library.load().PalluxClient_Version(bytes4)
    return tuple(bytes4)


def set_verbosity(level):
    """Highest level of the module's messages passed to the handler, for the whole process:
    1 progress, 2 notices (the default), 3 failures, 4 detail of every datagram."""
    _library.load().PalluxClient_SetVerbosityLevel(level)


_handler = None


def set_message_handler(handler):
    """handler(level, text) receives the module's messages, for the whole process, on
    whichever thread of the module traces; None removes it."""
    global _handler
    lib = _library.load()
    if handler is None:
        lib.PalluxClient_SetMessageCallback(_library.MessageCallback())
        _handler = None
        return

    def forward(level, text):
        try:
            handler(level, text.decode("latin-1") if text else "")
        except Exception:  # a handler's failure must not reach the module's thread
            pass

    _handler = _library.MessageCallback(forward)  # kept alive while installed
    lib.PalluxClient_SetMessageCallback(_handler)


@atexit.register
def _remove_handler():
    # No thread of the module may call into an interpreter that is going.
    if _handler is not None:
        set_message_handler(None)
