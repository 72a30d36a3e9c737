"""The Python client: connects like pallux-listen, hands out plain objects, and queues the
stream's frames for the caller."""

import atexit
import ctypes
import collections
import threading
import time
import weakref

from . import _copy
from . import _library
from . import _records as r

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


def timecode_text(timecode, subframe):
    """The timecode words of a frame as "HH:MM:SS:FF.S"."""
    buffer = ctypes.create_string_buffer(32)
    _library.load().PalluxClient_TimecodeStringify(timecode, subframe, buffer, len(buffer))
    return buffer.value.decode("latin-1")


class Client:
    """A client of one capture server. The defaults are those of pallux-listen: the server on
    this computer, command port 1510, multicast group 239.255.42.99 on data port 1511.

    Frames arrive on a thread of the module and wait in a queue of queue_size frames; when
    the caller does not keep up, the oldest are dropped and counted in dropped. Use it as a
    context manager, or call close().
    """

    def __init__(self, server="127.0.0.1", local="127.0.0.1", command_port=1510,
                 data_port=1511, multicast_address="239.255.42.99", unicast=False,
                 queue_size=256):
        if queue_size < 1:
            raise ValueError("queue_size must be at least 1")
        self.settings = dict(server=server, local=local, command_port=command_port,
                             data_port=data_port, multicast_address=multicast_address,
                             unicast=unicast)
        self._lib = _library.load()
        self._queue = collections.deque()
        self._queue_size = queue_size
        self._ready = threading.Condition(threading.Lock())
        self._closed = False
        self._failure = None
        self.dropped = 0  # frames dropped from a full queue
        self.received = 0  # frames that reached the client, dropped ones included
        handle = self._lib.PalluxClient_Create(0 if not unicast else 1)
        if not handle:
            raise MemoryError("no memory for a client")
        self._handle = handle
        self._callback = _library.DataCallback(self._on_frame)
        self._lib.PalluxClient_SetDataCallback(handle, self._callback, None)
        if not unicast:
            self._lib.PalluxClient_SetMulticastAddress(handle, _text(multicast_address))
        _open_clients.add(self)

    # --- the stream, on a thread of the module ---

    def _on_frame(self, frame, _user):
        # Copies the frame, which is valid only during this call, and never waits for room.
        try:
            copied = _copy.frame(frame.contents, timecode_text)
        except Exception as failure:  # reported to the reader, not lost on this thread
            copied, self._failure = None, failure
        with self._ready:
            if copied is not None:
                self.received += 1
                if len(self._queue) >= self._queue_size:
                    self._queue.popleft()
                    self.dropped += 1
                self._queue.append(copied)
            self._ready.notify()

    # --- connecting ---

    def connect(self, wait=1.0):
        """Starts the client and waits up to wait seconds for the server to answer."""
        s = self.settings
        self._call_open()
        result = self._lib.PalluxClient_Initialize(self._handle, _text(s["local"]),
                                                   _text(s["server"]), s["command_port"],
                                                   s["data_port"])
        _check(result, "the client could not start")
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
        it answers or wait seconds have passed."""
        self._call_open()
        record = ctypes.POINTER(r.DataDescriptions)()
        deadline = time.monotonic() + wait
        while True:
            self._lib.PalluxClient_GetDataDescriptions(self._handle, ctypes.byref(record))
            if record:
                return _copy.descriptions(record.contents)
            if time.monotonic() >= deadline:
                raise PalluxError("the server did not answer the request for model definitions "
                                  f"within {wait:g} s")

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
        deadline = None if timeout is None else time.monotonic() + timeout
        with self._ready:
            while not self._queue:
                if self._failure is not None:
                    failure, self._failure = self._failure, None
                    raise failure
                if self._closed:
                    raise ClientClosed("the client is closed")
                left = None if deadline is None else deadline - time.monotonic()
                if left is not None and left <= 0:
                    raise FrameTimeout(f"no frame within {timeout} s")
                self._ready.wait(left)
            return self._queue.popleft()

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

    # --- stopping ---

    def close(self):
        """Stops the client and releases it; frames still queued can be read. Safe to call
        more than once."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            # Waits for the module's threads, which may be in _on_frame: the call lets go of
            # the interpreter lock meanwhile.
            self._lib.PalluxClient_Destroy(handle)
        ready = getattr(self, "_ready", None)  # None when __init__ failed before it
        if ready is not None:
            with ready:
                self._closed = True
                ready.notify_all()
        _open_clients.discard(self)

    def _call_open(self):
        if not self._handle:
            raise ClientClosed("the client is closed")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def __del__(self):
        self.close()


def connect(server="127.0.0.1", local="127.0.0.1", command_port=1510, data_port=1511,
            multicast_address="239.255.42.99", unicast=False, queue_size=256, wait=1.0):
    """A connected Client (see Client for the settings)."""
    client = Client(server, local, command_port, data_port, multicast_address, unicast,
                    queue_size)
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
