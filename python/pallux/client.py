"""The Python client: connects like pallux-listen, hands out plain objects, and reads the
stream's frames from the module's own queue."""

import atexit
import collections
import ctypes
import math
import threading
import time
import weakref

from . import _copy
from . import _library
from . import _records as r
from . import _system
from ._packed import timecode_text
from .records import (CONVENTIONS, Frame, RotationSenseReport, SkeletonDef,
                      SkeletonLayout)

# What a result code of the module says, by call.
_MEANINGS = {
    1: "already initialised, or another kind of reply arrived",
    3: "failed",
    4: "the server did not recognise the request",
    -1: "not initialised",
}


class PalluxError(Exception):
    """A call of the module failed. code is the module's result code (None where the failure
    is the package's own, such as a server that never answers)."""

    def __init__(self, text, code=None):
        super().__init__(text if code is None else f"{text} (result {code})")
        self.code = code
        self.text = text


class FrameTimeout(PalluxError, TimeoutError):
    """No frame arrived within the time-out."""


class ClientClosed(PalluxError):
    """The client was closed and holds no more frames."""


def _check(result, what):
    if result != 0:
        raise PalluxError(f"{what}: {_MEANINGS.get(result, 'failed')}", result)


def _text(value):
    return value.encode("latin-1") if value is not None else None


class Client:
    """A client of one capture server. The defaults are those of pallux-listen: the server on
    this computer, command port 1510, multicast group 239.255.42.99 on data port 1511.

    The module packs each frame into a queue of queue_size frames inside the module, without
    Python; frames are read with get_frame, frames or latest, and decoded only as far as they
    are read. In multicast, a reader waiting for a frame receives the stream itself inside the
    module (receive_in_reader; receives_in_reader tells whether the module does), which saves
    a thread's wake-up for each frame; while nobody reads, the module's listener takes over.
    When the reader does not keep up, the oldest are dropped and counted in dropped;
    system_dropped counts what the system dropped before the module saw it. Use it as a
    context manager, or call close().
    """

    def __init__(self, server="127.0.0.1", local="127.0.0.1", command_port=1510,
                 data_port=1511, multicast_address="239.255.42.99", unicast=False,
                 queue_size=256, receive_in_reader=True):
        if queue_size < 1:
            raise ValueError("queue_size must be at least 1")
        self.settings = dict(server=server, local=local, command_port=command_port,
                             data_port=data_port, multicast_address=multicast_address,
                             unicast=unicast)
        self._lib = _library.load()
        self._queue_size = queue_size
        self._handle = None
        self._closed = False
        # One entry for each thread inside a take of the module's queue: appending and popping
        # are single steps for the interpreter, cheaper for each frame read than a lock taken
        # twice. close() waits under _gate for it to empty.
        self._inside = []
        self._gate = threading.Condition(threading.Lock())
        self._left = collections.deque()  # frames still queued when the client closed
        self._final = None  # the queue's counts at close
        self._buffers = threading.local()
        self._layouts = {}  # SkeletonLayout by skeleton id, from the latest models()
        self._sockets = ()  # the client's own sockets, for what the system dropped
        handle = self._lib.PalluxClient_Create(0 if not unicast else 1)
        if not handle:
            raise MemoryError("no memory for a client")
        self._handle = handle
        self._handle_arg = ctypes.c_void_p(handle)  # as the take functions are passed it
        self._last_timeout = (None, -1)  # get_frame's last time-out, and in milliseconds
        if self._lib.PalluxClient_StartFrameQueue(handle, queue_size) != 0:
            self._lib.PalluxClient_Destroy(handle)
            self._handle = None
            raise MemoryError("no memory for the frame queue")
        if not unicast:
            self._lib.PalluxClient_SetMulticastAddress(handle, _text(multicast_address))
            # The reader waiting for a frame receives the stream itself: one wake-up a frame,
            # not the listener's and then the reader's. Without it the listener hands over.
            receive = self._lib.PalluxClient_ReceiveInReader
            self.receives_in_reader = (receive_in_reader and receive is not None and
                                       receive(handle) == 0)
        else:
            self.receives_in_reader = False
        _open_clients.add(self)

    # --- connecting ---

    def connect(self, wait=1.0):
        """Starts the client and waits up to wait seconds for the server to answer."""
        s = self.settings
        self._call_open()
        before = _system.socket_inodes()
        result = self._lib.PalluxClient_Initialize(self._handle, _text(s["local"]),
                                                   _text(s["server"]), s["command_port"],
                                                   s["data_port"])
        _check(result, "the client could not start")
        self._sockets = _system.socket_inodes() - before
        # The ping reply (the server's name and protocol) is what requests and frames wait
        # for; a server heard only through its stream is taken as it is once the wait is over.
        deadline = time.monotonic() + wait
        while True:
            server = self.server
            if server.connected and (server.app or any(server.protocol_version)):
                break
            if time.monotonic() >= deadline:
                if server.connected:
                    break
                self._lib.PalluxClient_Uninitialize(self._handle)
                raise PalluxError(f"no answer from the server at {s['server']}:"
                                  f"{s['command_port']} within {wait} s")
            time.sleep(0.01)
        # The rotation sense's residuals in millimetres, once the server's units are known.
        convention = self.convention
        if convention is not None and self._lib.PalluxClient_SetLengthUnit is not None:
            self._lib.PalluxClient_SetLengthUnit(self._handle, convention.metres_per_unit * 1000)
        return self

    @property
    def local_address(self):
        """The local interface address in use."""
        self._call_open()
        buffer = ctypes.create_string_buffer(16)
        _check(self._lib.PalluxClient_LocalAddress(self._handle, buffer, len(buffer)),
               "no local address")
        return buffer.value.decode("latin-1")

    @property
    def server(self):
        """A ServerDescription: what the client knows of the server."""
        self._call_open()
        record = r.ServerDescription()
        _check(self._lib.PalluxClient_GetServerDescription(self._handle, ctypes.byref(record)),
               "no server address is known")
        return _copy.server(record)

    def models(self, wait=1.0):
        """The server's model definitions: MarkerSetDef, RigidBodyDef and SkeletonDef objects
        in the server's order. One request gives a busy server 0.3 s; it is asked again until
        it answers or wait seconds have passed. Frames read afterwards know their skeletons'
        layouts (skeleton_layouts)."""
        self._call_open()
        record = ctypes.POINTER(r.DataDescriptions)()
        deadline = time.monotonic() + wait
        while True:
            self._lib.PalluxClient_GetDataDescriptions(self._handle, ctypes.byref(record))
            if record:
                models = _copy.descriptions(record.contents)
                self._layouts = {m.id: SkeletonLayout.from_definition(m) for m in models
                                 if isinstance(m, SkeletonDef)}
                return models
            if time.monotonic() >= deadline:
                raise PalluxError("the server did not answer the request for model definitions "
                                  f"within {wait:g} s")

    @property
    def skeleton_layouts(self):
        """{skeleton id: SkeletonLayout} from the latest models() call ({} before one): each
        segment's name, id, parent and offset."""
        return dict(self._layouts)

    @property
    def convention(self):
        """The ServerConvention of the server's type (units, up axis, the way its rest pose
        faces) from the application name it reported, or None for a type the package does
        not know: it cannot tell then (pallux.CONVENTIONS holds the known ones)."""
        app = self.server.app.strip().lower()
        for name, convention in CONVENTIONS.items():
            if app == name.lower():
                return convention
        return None

    @property
    def rotation_sense_report(self):
        """A RotationSenseReport of the module's measurement of the server's rotation sense,
        or None with a module that does not measure it."""
        self._call_open()
        function = self._lib.PalluxClient_GetRotationSense
        if function is None:
            return None
        record = r.RotationSenseReport()
        if function(self._handle, ctypes.byref(record)) != 0:
            return None
        return RotationSenseReport(_SENSES.get(record.sense), record.framesUsed,
                                   record.residualRightMm, record.residualLeftMm)

    @property
    def rotation_sense(self):
        """"right-hand" or "left-hand" once the module has measured how the server's
        quaternions turn; None while it cannot tell (or the module does not measure it)."""
        report = self.rotation_sense_report
        return report.sense if report is not None else None

    def request(self, text, tries=0, timeout_ms=0):
        """Sends a text request and returns the reply's bytes (tries and timeout_ms both 0:
        10 tries of 20 ms)."""
        self._call_open()
        reply = ctypes.c_void_p()
        count = ctypes.c_int()
        result = self._lib.PalluxClient_SendMessageAndWait(
            self._handle, _text(text), tries, timeout_ms, ctypes.byref(reply),
            ctypes.byref(count))
        _check(result, f"request {text!r}")
        return ctypes.string_at(reply.value, count.value) if reply.value else b""

    # --- reading frames ---

    def get_frame(self, timeout=None):
        """The oldest frame in the queue, waiting up to timeout seconds (None: no limit).
        Raises FrameTimeout when none comes, ClientClosed once closed and empty."""
        if timeout is None:
            wait = -1
        elif timeout == self._last_timeout[0]:  # a reading loop passes the same one each time
            wait = self._last_timeout[1]
        else:
            wait = max(0, int(math.ceil(timeout * 1000)))
            self._last_timeout = (timeout, wait)
        data = self._take(self._lib.take_next, wait)
        if data is None:
            raise FrameTimeout(f"no frame within {timeout} s")
        return Frame(data, self._layouts)

    def latest(self):
        """The newest frame not read yet, at once, or None when none has come since the last
        read; the older frames still queued are passed over (counted in skipped). For a live
        view that wants only the present."""
        data = self._take(self._lib.take_latest)
        if data is None:
            return None
        return Frame(data, self._layouts)

    def drain(self):
        """Every frame queued now, oldest first, at once ([] when none): no waiting and no
        exceptions for an empty queue. Raises ClientClosed once closed and empty. Frames that
        come while it takes stay queued beyond a queue's worth, so it ends on a fast stream."""
        frames = []
        take = self._lib.take_next
        for _ in range(self._queue_size):
            try:
                data = self._take(take, 0)
            except ClientClosed:
                if frames:
                    return frames
                raise
            if data is None:
                return frames
            frames.append(Frame(data, self._layouts))
        return frames

    def frames(self, timeout=10.0, count=None):
        """Yields frames until none has come for timeout seconds, count frames were yielded,
        or the client is closed."""
        n = 0
        while count is None or n < count:
            try:
                yield self.get_frame(timeout)
            except (FrameTimeout, ClientClosed):
                return
            n += 1

    def _take(self, function, *wait):
        """A packed frame's bytes from the module's queue, or None when none came."""
        inside = self._inside
        inside.append(None)  # before _closed is looked at: close() then waits for this take
        if self._closed:
            inside.pop()
            self._tell_closing()
            return self._take_closed(wait)
        try:
            try:
                buffer, length, view, size, size_ref = self._buffers.taking
            except AttributeError:  # this thread's first take
                size = ctypes.c_int()
                buffer, size_ref = ctypes.create_string_buffer(65536), ctypes.byref(size)
                length, view = len(buffer), memoryview(buffer)
                self._buffers.taking = (buffer, length, view, size, size_ref)
            while True:
                # The take functions have no argtypes to check: every argument is already of
                # its C type (the handle a c_void_p, the ints plain ints).
                result = function(self._handle_arg, *wait, buffer, length, size_ref)
                if result == 0:  # copied through a view: no second call into ctypes
                    return view[:size.value].tobytes()
                if result == 2:  # the frame needs a larger buffer: it stays queued meanwhile
                    buffer = ctypes.create_string_buffer(size.value * 2)
                    length, view = len(buffer), memoryview(buffer)
                    self._buffers.taking = (buffer, length, view, size, size_ref)
                    continue
                if result == 5:
                    return None
                if result == 6:
                    raise ClientClosed("the client is closed")
                raise PalluxError("the frame queue failed", result)
        finally:
            inside.pop()
            if self._closed:
                self._tell_closing()

    def _tell_closing(self):
        # close() waits for the readers to leave.
        with self._gate:
            self._gate.notify_all()

    def _take_closed(self, wait):
        """_take once the client is closing or closed: what was left queued at the close."""
        with self._gate:
            self._wait_out_closing()
            if self._left:
                return self._left.popleft() if wait else self._newest_left()
            raise ClientClosed("the client is closed")

    def _newest_left(self):
        newest = self._left.pop()
        self._left.clear()
        return newest

    # --- what was lost ---

    def _counts(self):
        if self._final is not None:
            return self._final
        record = r.FrameQueueCounts()
        with self._gate:
            self._wait_out_closing()
            if self._handle is None:
                return self._final or record
            self._lib.PalluxClient_GetFrameQueueCounts(self._handle, ctypes.byref(record))
        return record

    def _wait_out_closing(self):
        # Under _gate: a close under way has its handle go before anyone else uses it.
        while self._closed and self._handle is not None:
            self._gate.wait()

    @property
    def received(self):
        """Frames that reached the client's queue, those dropped or skipped included."""
        return self._counts().received

    @property
    def dropped(self):
        """Frames dropped from a full queue: the reader did not keep up."""
        return self._counts().dropped

    @property
    def skipped(self):
        """Frames passed over by latest(), which the caller chose not to read."""
        return self._counts().skipped

    @property
    def system_dropped(self):
        """Datagrams the system dropped on the client's sockets before the module read them
        (a full receive buffer, or a bad checksum), or None where the system does not tell.
        The count of the sockets' whole life: read it while the client is open."""
        return _system.socket_drops(self._sockets) if self._sockets else None

    # --- stopping ---

    def close(self):
        """Stops the client and releases it; frames still queued can be read. Safe to call
        more than once."""
        gate = getattr(self, "_gate", None)  # None when __init__ failed before it
        if gate is None:
            return
        with gate:
            handle = self._handle
            if handle is None or self._closed:
                return
            self._closed = True
        # Wakes the readers that wait in the module, and lets them go before the handle goes.
        self._lib.PalluxClient_CloseFrameQueue(handle)
        with self._gate:
            while self._inside:
                self._gate.wait()
        self._lib.PalluxClient_Uninitialize(handle)
        final = r.FrameQueueCounts()
        self._lib.PalluxClient_GetFrameQueueCounts(handle, ctypes.byref(final))
        left = self._drain(handle)
        # Waits for the module's threads: the call lets go of the interpreter lock.
        self._lib.PalluxClient_Destroy(handle)
        with self._gate:
            self._final = final
            self._left.extend(left)
            self._handle = None
            self._gate.notify_all()
        _open_clients.discard(self)

    def _drain(self, handle):
        left = []
        size = ctypes.c_int()
        buffer = ctypes.create_string_buffer(65536)
        while True:
            result = self._lib.PalluxClient_NextPackedFrame(handle, 0, buffer, len(buffer),
                                                            ctypes.byref(size))
            if result == 2:
                buffer = ctypes.create_string_buffer(size.value * 2)
            elif result == 0:
                left.append(ctypes.string_at(buffer, size.value))
            else:
                return left

    def _call_open(self):
        if not self._handle or self._closed:
            raise ClientClosed("the client is closed")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def __del__(self):
        self.close()


_SENSES = {1: "right-hand", 2: "left-hand"}


def connect(server="127.0.0.1", local="127.0.0.1", command_port=1510, data_port=1511,
            multicast_address="239.255.42.99", unicast=False, queue_size=256, wait=1.0,
            receive_in_reader=True):
    """A connected Client (see Client for the settings)."""
    client = Client(server, local, command_port, data_port, multicast_address, unicast,
                    queue_size, receive_in_reader)
    try:
        return client.connect(wait)
    except BaseException:
        client.close()
        raise


# Clients still open when the interpreter ends are stopped first, so that no thread of the
# module calls into an interpreter that is going.
_open_clients = weakref.WeakSet()


@atexit.register
def _close_all():
    for client in list(_open_clients):
        client.close()
