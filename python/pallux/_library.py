"""Finding the OstraMoCap module and declaring its C functions."""

import ctypes
import os
import sys
from ctypes import CFUNCTYPE, POINTER, c_char, c_char_p, c_int, c_ubyte, c_uint, c_void_p
from pathlib import Path

from . import _records as r

# Names a file path of the module, ahead of every other place.
LIBRARY_VARIABLE = "OSTRAMOCAP_LIBRARY"

if sys.platform == "win32":
    MODULE_NAME, MODULE_FOLDER = "OstraMoCap.dlu", "bin"
elif sys.platform == "darwin":
    MODULE_NAME, MODULE_FOLDER = "libOstraMoCap.dylib", "lib"
else:
    MODULE_NAME, MODULE_FOLDER = "libOstraMoCap.so", "lib"

# Callbacks are cdecl on every platform.
DataCallback = CFUNCTYPE(None, POINTER(r.FrameOfMocapData), c_void_p)
MessageCallback = CFUNCTYPE(None, c_int, c_char_p)


class LibraryNotFoundError(ImportError):
    """The module was not in any of the places looked at."""


def _installed_prefixes(environ=os.environ):
    """The prefixes a program built against an installed module is told of (the ones holding
    ostramocap.pc on PKG_CONFIG_PATH, then CMAKE_PREFIX_PATH), then Python's own and the
    system's."""
    told = []
    for folder in environ.get("PKG_CONFIG_PATH", "").split(os.pathsep):
        if folder and (Path(folder) / "ostramocap.pc").is_file():
            told.append(str(Path(folder).parent.parent))  # <prefix>/lib/pkgconfig
    told += environ.get("CMAKE_PREFIX_PATH", "").split(os.pathsep)
    seen = []
    for prefix in (*told, sys.prefix, sys.base_prefix, "/usr/local", "/usr"):
        if prefix and prefix not in seen:
            seen.append(prefix)
    return [Path(p) for p in seen]


def _sanitizer_build(tree):
    """A build with sanitizers (OSTRA_SANITIZE in its CMake cache): its module loads only into
    a program that carries the sanitizer's run-time, which Python does not."""
    try:
        cache = (Path(tree) / "CMakeCache.txt").read_text(errors="replace")
    except OSError:
        return False
    for line in cache.splitlines():
        if line.startswith("OSTRA_SANITIZE:"):
            return bool(line.partition("=")[2].strip())
    return False


def _build_trees(source=Path(__file__).resolve().parent):
    """Build folders of the source tree this package lies in (python/pallux/ in it)."""
    root = source.parent.parent
    if not (root / "client" / "PalluxC.h").is_file():
        return []
    return sorted((p for p in root.glob("build*") if p.is_dir()), key=lambda p: p.name)


# The package's own folder: a wheel built with the module carries it there.
PACKAGE_FOLDER = Path(__file__).resolve().parent


def candidates(environ=os.environ, prefixes=None, build_trees=None, package=None):
    """Where the module is looked for, in order: the variable, the package's own folder, the
    installed prefixes, then the build trees of the source tree without sanitizers, the most
    recently built first."""
    found = []
    named = environ.get(LIBRARY_VARIABLE)
    if named:
        found.append(Path(named))
    found.append(Path(PACKAGE_FOLDER if package is None else package) / MODULE_NAME)
    for prefix in _installed_prefixes(environ) if prefixes is None else prefixes:
        found.append(Path(prefix) / MODULE_FOLDER / MODULE_NAME)
    built = []
    for tree in _build_trees() if build_trees is None else build_trees:
        if _sanitizer_build(tree):
            continue
        for place in (Path(tree) / MODULE_NAME, Path(tree) / "bin" / MODULE_NAME):
            if place.is_file():
                built.append(place)
    built.sort(key=lambda p: p.stat().st_mtime, reverse=True)
    return found + built


def find(environ=os.environ, prefixes=None, build_trees=None, package=None):
    """The first candidate that exists. A variable naming a missing file is an error of its
    own, rather than a reason to quietly take another module."""
    named = environ.get(LIBRARY_VARIABLE)
    if named and not Path(named).is_file():
        raise LibraryNotFoundError(f"{LIBRARY_VARIABLE} names {named}, which is not a file")
    places = candidates(environ, prefixes, build_trees, package)
    for place in places:
        if place.is_file():
            return place
    looked = ", ".join(str(p) for p in places) or "nowhere"
    trees = _build_trees() if build_trees is None else build_trees
    skipped = [str(t) for t in trees if _sanitizer_build(t)]
    passed = (f"; passed over the sanitizer builds {', '.join(skipped)}, which Python cannot "
              "load: build one without OSTRA_SANITIZE" if skipped else "")
    raise LibraryNotFoundError(
        f"{MODULE_NAME} not found (looked at {looked}){passed}; set {LIBRARY_VARIABLE} to its "
        "path, or name its install prefix in CMAKE_PREFIX_PATH")


def _declare(lib):
    handle = c_void_p
    table = {
        "PalluxClient_Create": (handle, [c_int]),
        "PalluxClient_Destroy": (None, [handle]),
        "PalluxClient_Initialize": (c_int, [handle, c_char_p, c_char_p, c_int, c_int]),
        "PalluxClient_LocalAddress": (c_int, [handle, POINTER(c_char), c_int]),
        "PalluxClient_Uninitialize": (c_int, [handle]),
        "PalluxClient_SetMulticastAddress": (None, [handle, c_char_p]),
        "PalluxClient_SetDataCallback": (c_int, [handle, DataCallback, c_void_p]),
        "PalluxClient_GetServerDescription": (c_int, [handle, POINTER(r.ServerDescription)]),
        "PalluxClient_GetDataDescriptions":
            (c_int, [handle, POINTER(POINTER(r.DataDescriptions))]),
        "PalluxClient_GetLastFrameOfData": (POINTER(r.FrameOfMocapData), [handle]),
        "PalluxClient_SendMessageAndWait":
            (c_int, [handle, c_char_p, c_int, c_int, POINTER(c_void_p), POINTER(c_int)]),
        "PalluxClient_SetMessageCallback": (None, [MessageCallback]),
        "PalluxClient_SetVerbosityLevel": (None, [c_int]),
        "PalluxClient_Version": (None, [POINTER(c_ubyte)]),
        "PalluxClient_TimecodeStringify": (c_int, [c_uint, c_uint, POINTER(c_char), c_int]),
        "PalluxClient_StartFrameQueue": (c_int, [handle, c_int]),
        "PalluxClient_NextPackedFrame":
            (c_int, [handle, c_int, POINTER(c_char), c_int, POINTER(c_int)]),
        "PalluxClient_LatestPackedFrame":
            (c_int, [handle, POINTER(c_char), c_int, POINTER(c_int)]),
        "PalluxClient_CloseFrameQueue": (c_int, [handle]),
        "PalluxClient_GetFrameQueueCounts": (c_int, [handle, POINTER(r.FrameQueueCounts)]),
    }
    # Functions of later modules, left out (None on the library) where the module lacks them.
    optional = {
        "PalluxClient_GetRotationSense": (c_int, [handle, POINTER(r.RotationSenseReport)]),
        "PalluxClient_SetLengthUnit": (c_int, [handle, ctypes.c_double]),
        "PalluxClient_ReceiveInReader": (c_int, [handle]),
    }
    for name, (result, arguments) in table.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    # The frame queue's take functions once more, without argtypes: checking the arguments
    # of each call costs as much as the call itself, which is made for every frame read. Their
    # callers pass a c_void_p handle, plain ints, a ctypes buffer and a byref'd c_int.
    lib.take_next = lib["PalluxClient_NextPackedFrame"]
    lib.take_latest = lib["PalluxClient_LatestPackedFrame"]
    for function in (lib.take_next, lib.take_latest):
        function.restype = c_int
    for name, (result, arguments) in optional.items():
        try:
            function = getattr(lib, name)
        except AttributeError:
            setattr(lib, name, None)
            continue
        function.restype = result
        function.argtypes = arguments
    return lib


_lib = None


def load():
    """The module, loaded once. ctypes.CDLL lets go of the interpreter lock during each call,
    so the module's threads can run Python callbacks while a call waits for them."""
    global _lib
    if _lib is None:
        path = find()
        _lib = _declare(ctypes.CDLL(str(path)))
        # Frames then have their records made by the module.
        from . import _made, _packed
        _packed.make_records_with(_made.load(path))
    return _lib
