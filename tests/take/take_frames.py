"""A reader of takes and of the frames in them, of the tests' own (the wire layout read
afresh, not the client's decoders): what pallux-take's output is checked against."""

import struct


def records(path):
    data = open(path, "rb").read()
    assert data[:8] == b"PLXTAKE\x1a", data[:8]
    at = 16
    while at + 16 <= len(data):
        kind, length, micros = struct.unpack_from("<IIQ", data, at)
        if at + 16 + length > len(data):
            return  # a take cut short: its whole records only
        yield kind, micros, data[at + 16:at + 16 + length]
        at += 16 + length


def _text(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def _body(data, at, major):
    rid, x, y, z, qx, qy, qz, qw, n = struct.unpack_from("<i7fi", data, at)
    at += 36 + 12 * n + ((8 * n + 4) if major >= 2 else 0)
    return dict(id=rid, x=x, y=y, z=z, qx=qx, qy=qy, qz=qz, qw=qw), at


def frame(payload, major, minor):
    """number, skeletons {id: {segment id: body}}, bodies {id: body} of one frame payload."""
    number, sets = struct.unpack_from("<ii", payload, 0)
    at = 8
    for _ in range(sets):
        _, at = _text(payload, at)
        (n,) = struct.unpack_from("<i", payload, at)
        at += 4 + 12 * n
    (loose,) = struct.unpack_from("<i", payload, at)
    at += 4 + 12 * max(loose, 0)
    (count,) = struct.unpack_from("<i", payload, at)
    at += 4
    bodies = {}
    for _ in range(count):
        b, at = _body(payload, at, major)
        bodies[b["id"]] = b
    skeletons = {}
    if major > 2 or (major == 2 and minor >= 1):
        (count,) = struct.unpack_from("<i", payload, at)
        at += 4
        for _ in range(count):
            sid, n = struct.unpack_from("<ii", payload, at)
            at += 8
            segments = {}
            for _ in range(n):
                b, at = _body(payload, at, major)
                segments[b["id"]] = b
            skeletons[sid] = segments
    return number, skeletons, bodies


def models(payload, major):
    """(skeletons [(name, id, [(segment name, id)])], rigid bodies [(name, id)])."""
    (count,) = struct.unpack_from("<i", payload, 0)
    at, skeletons, bodies = 4, [], []

    def body_def(at):
        name = ""
        if major >= 2:
            name, at = _text(payload, at)
        rid = struct.unpack_from("<i", payload, at)[0]
        return (name, rid), at + 20

    for _ in range(count):
        (kind,) = struct.unpack_from("<i", payload, at)
        at += 4
        if kind == 0:
            _, at = _text(payload, at)
            (n,) = struct.unpack_from("<i", payload, at)
            at += 4
            for _ in range(n):
                _, at = _text(payload, at)
        elif kind == 1:
            b, at = body_def(at)
            bodies.append(b)
        elif kind == 2:
            name, at = _text(payload, at)
            sid, n = struct.unpack_from("<ii", payload, at)
            at += 8
            segments = []
            for _ in range(n):
                b, at = body_def(at)
                segments.append(b)
            skeletons.append((name, sid, segments))
    return skeletons, bodies


def take(path):
    """(app name, model definitions, frames [(number, skeletons, bodies)]) of a take, the
    frames in stored order with a datagram stored twice in a row counted once."""
    app, major, minor, defs, frames = "", 0, 0, None, []
    for kind, _, body in records(path):
        if kind == 1:
            app = body[:256].split(b"\0")[0].decode("latin-1")
            major, minor = body[260], body[261]
        elif kind == 2 and defs is None:
            defs = models(body, major)
        elif kind == 3 and body[:2] == b"\x07\x00":
            f = frame(body[4:], major, minor)
            if not frames or frames[-1][0] != f[0]:
                frames.append(f)
    return app, defs, frames
