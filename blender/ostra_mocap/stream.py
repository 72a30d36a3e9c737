"""The connection to a capture server through the pallux package: the few calls the add-on
needs, kept here so that the rest of the add-on does not depend on the package's details."""

import sys
from pathlib import Path

from . import convert

_HERE = Path(__file__).resolve().parent


def _find_package():
    """The pallux package: the copy inside the installed add-on (with the module in its own
    folder, where the package looks first after OSTRAMOCAP_LIBRARY), else one on the path,
    else the source tree's (python/ beside blender/)."""
    for place in (_HERE / "vendor", _HERE.parent.parent / "python"):
        if (place / "pallux" / "__init__.py").is_file() and str(place) not in sys.path:
            sys.path.insert(0, str(place))
            break
    import pallux  # noqa: E402 (the path is set just above)
    return pallux


class ConnectError(Exception):
    """What the user is told when connecting fails: one sentence."""


class SenseUnknown(ConnectError):
    """The stream has not shown its rotation sense yet: keys wait for it."""


def connect(settings, server_kind="auto", wait=1.0):
    """A Connection for the settings of pallux-listen (server, local, command_port,
    data_port, multicast_address, unicast). Raises ConnectError with the reason."""
    try:
        pallux = _find_package()
    except ImportError as failure:
        raise ConnectError(f"The pallux package was not found ({failure}): install the "
                           "add-on from its zip, which carries it.") from None
    try:
        client = pallux.connect(wait=wait, **settings)
    except pallux.LibraryNotFoundError as failure:
        raise ConnectError(f"The OstraMoCap module was not found: {failure}") from None
    except pallux.PalluxError as failure:
        raise ConnectError(_reason(failure, settings)) from None
    except (ValueError, TypeError, OSError) as failure:
        raise ConnectError(f"The settings were refused: {failure}") from None
    try:
        return Connection(pallux, client, server_kind)
    except BaseException:
        client.close()
        raise


def _reason(failure, settings):
    text = str(failure)
    if failure.code is None and "no answer" in text:
        return (f"The server at {settings['server']}:{settings['command_port']} does not "
                "answer. Is it running, and are the addresses and ports right?")
    return f"The settings were refused: {text}"


class Connection:
    """A connected client with what the figures need of it: the server's kind (units), the
    model definitions, the newest frame and the stream's rotation sense."""

    def __init__(self, pallux, client, server_kind="auto"):
        self.pallux = pallux
        self.client = client
        server = client.server
        self.app = server.app
        self.protocol = ".".join(str(v) for v in server.protocol_version[:2])
        kind = server_kind if server_kind in convert.METRES_PER_UNIT else \
            convert.server_kind(server.app)
        if kind is None:
            raise ConnectError(f"The server \"{server.app}\" is neither Halden nor Ostra, so "
                               "its units cannot be told: choose the server type.")
        self.kind = kind
        self.scale = convert.METRES_PER_UNIT[kind]
        try:
            self.models = client.models(wait=2.0)
        except pallux.PalluxError as failure:
            raise ConnectError(f"The server sent no model definitions: {failure}") from None

    def drain(self):
        """Every frame waiting, oldest first (none waits afterwards)."""
        frames = []
        while True:
            try:
                frames.append(self.client.get_frame(timeout=0))
            except self.pallux.FrameTimeout:
                return frames

    @property
    def rotation_sense(self):
        """"right-hand", "left-hand", or None while the stream has not shown it."""
        return self.client.rotation_sense

    def close(self):
        self.client.close()
