#!/usr/bin/env python3
"""CPU per frame of the pallux package against a plain-Python decoder (a socket and struct
unpacking of the same datagrams), both reading one multicast stream of pallux-sim at the
same time in processes of their own, each pinned to a core of its own (the module's threads
share the reader's core). The "package" reader decodes every part of every frame that the
package hands out, and the "plain" decoder the same parts (the marker sets and the unlabeled
markers, which the package's frames do not carry, it passes over unread), so the package's
lazy decoding saves nothing; "plain-all" unpacks those too, for reference (the ratio against
it is printed last). "package-skeletons" reads every
skeleton's segments, as a host driving figures; "package-numbers" takes every frame and reads
only its number, as a reader that looks at little, against "plain-numbers", which receives
each datagram and reads only its number (the cost of receiving alone). These three receive
the stream on the reading thread, as the package does by default; "package-listener" reads
as "package" does but lets the module's listener thread receive and hand each frame over.
CPU is the process's, all threads, and of it the reading thread's and the others' (the
module's listener and keep-alive threads; none for the plain readers). Prints one line per
stream and reader, the frames missing from the numbering and the losses counted, then the
ratios.

    python3 bench/python/pallux_decode_bench.py [--seconds 3] [--rounds 3] [--sim PATH]
                                                [--library PATH] [--streams small,full]
                                                [--readers plain,package,...]

The simulator and module default to those of build-rel/, then build-dev/ (PALLUX_SIM and
OSTRAMOCAP_LIBRARY override them); a release build gives the numbers that count.
"""

import argparse
import json
import os
import re
import resource
import socket
import struct
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
# The package's readers: the parts of each frame they read, and whether the reader receives
# the stream itself (the package's default) or the module's listener hands each frame over.
READERS = {"package": ("all", True), "package-skeletons": ("skeletons", True),
           "package-numbers": ("number", True), "package-listener": ("all", False)}
# The plain readers, each package reader's baseline: what it reads.
PLAIN = {"package": "plain", "package-skeletons": "plain", "package-numbers": "plain-numbers",
         "package-listener": "plain"}
PLAIN_READERS = ("plain", "plain-numbers", "plain-all")
STREAMS = {
    "small": ["--skeletons", "1", "--rigid-bodies", "2"],
    "full": ["--skeletons", "42", "--rigid-bodies", "2"],
}


def built(name, variable):
    if os.environ.get(variable):
        return os.environ[variable]
    for tree in ("build-rel", "build-dev", "build"):
        for place in SOURCE.glob(f"{tree}/**/{name}"):
            if place.is_file():
                return str(place)
    sys.exit(f"no {name}: build it, or set {variable}")


# --- the plain decoder a user might write, from the wire layout ---

_I = struct.Struct("<i")
_II = struct.Struct("<ii")
_XYZ = struct.Struct("<3f")
_BODY = struct.Struct("<i7fi")
_LABELED = struct.Struct("<i3f4x")
_TRAILER = struct.Struct("<4xII")


def _text(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def _bodies(data, at):
    (count,), at = _I.unpack_from(data, at), at + 4
    bodies = []
    for _ in range(count):
        rid, x, y, z, qx, qy, qz, qw, n = _BODY.unpack_from(data, at)
        at += _BODY.size
        markers = [_XYZ.unpack_from(data, at + 12 * k) for k in range(n)]
        at += 12 * n + 8 * n + 4  # positions, two values per marker, the extra value
        bodies.append((rid, x, y, z, qx, qy, qz, qw, markers))
    return bodies, at


def plain_decode(datagram, every_part=False):
    """A frame of protocol 2.3 as plain tuples and lists: the parts the package hands out
    (number, bodies, skeletons, labeled markers, timecode), and with every_part the marker
    sets and unlabeled markers too (otherwise None, passed over unread)."""
    command, size = struct.unpack_from("<HH", datagram)
    if command != 7:
        return None
    data = datagram[4:4 + size]
    (number,), at = _I.unpack_from(data, 0), 4
    (sets,), at = _I.unpack_from(data, at), at + 4
    marker_sets = [] if every_part else None
    for _ in range(sets):
        if every_part:
            name, at = _text(data, at)
        else:
            at = data.index(b"\0", at) + 1
        (n,), at = _I.unpack_from(data, at), at + 4
        if every_part:
            marker_sets.append((name, [_XYZ.unpack_from(data, at + 12 * k)
                                       for k in range(n)]))
        at += 12 * n
    (loose,), at = _I.unpack_from(data, at), at + 4
    loose_markers = ([_XYZ.unpack_from(data, at + 12 * k) for k in range(loose)]
                     if every_part else None)
    at += 12 * loose
    bodies, at = _bodies(data, at)
    (count,), at = _I.unpack_from(data, at), at + 4
    skeletons = []
    for _ in range(count):
        sid, = _I.unpack_from(data, at)
        segments, at = _bodies(data, at + 4)
        skeletons.append((sid, segments))
    (count,), at = _I.unpack_from(data, at), at + 4
    labeled = [_LABELED.unpack_from(data, at + 20 * k) for k in range(count)]
    at += 20 * count
    timecode, subframe = _TRAILER.unpack_from(data, at)
    return number, marker_sets, loose_markers, bodies, skeletons, labeled, timecode, subframe


# --- the readers, each in a process of its own ---

def cpu():
    usage = resource.getrusage(resource.RUSAGE_SELF)  # every thread of the process
    return usage.ru_utime + usage.ru_stime


def read_plain(settings, seconds, decode=True, every_part=False):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    s.bind((settings["multicast_address"], settings["data_port"]))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton(settings["multicast_address"]) + socket.inet_aton("127.0.0.1"))
    s.settimeout(2.0)
    numbers = []
    start_cpu, start_reader, start = cpu(), time.thread_time(), time.monotonic()
    while time.monotonic() - start < seconds:
        datagram = s.recv(65536)
        if not decode:  # only the frame's number, as package-numbers reads it
            if datagram[:2] == b"\x07\x00":
                numbers.append(_I.unpack_from(datagram, 4)[0])
            continue
        frame = plain_decode(datagram, every_part)
        if frame is not None:
            numbers.append(frame[0])
    used, reader = cpu() - start_cpu, time.thread_time() - start_reader
    s.close()
    return dict(numbers=numbers, cpu=used, reader=reader, dropped=0, system_dropped=None)


def read_package(settings, seconds, parts, in_reader):
    import pallux
    with pallux.connect(queue_size=1024, receive_in_reader=in_reader, **settings) as client:
        if client.receives_in_reader != in_reader:
            sys.exit("the module does not let the reader receive the stream")
        client.models()
        numbers = []
        start_cpu, start_reader, start = cpu(), time.thread_time(), time.monotonic()
        while time.monotonic() - start < seconds:
            frame = client.get_frame(2.0)
            if parts == "all":  # every part decoded, as the plain decoder decodes it
                frame.timecode, frame.rigid_bodies, frame.labeled_markers
            if parts in ("all", "skeletons"):
                for skeleton in frame.skeletons:
                    skeleton.segments
            numbers.append(frame.number)
        used, reader = cpu() - start_cpu, time.thread_time() - start_reader
        return dict(numbers=numbers, cpu=used, reader=reader, dropped=client.dropped,
                    system_dropped=client.system_dropped)


def reader_main(kind, settings, seconds, core):
    if core is not None:
        os.sched_setaffinity(0, {core})  # before any thread: the module's threads too
    if kind in PLAIN_READERS:
        result = read_plain(settings, seconds, kind != "plain-numbers", kind == "plain-all")
    else:
        result = read_package(settings, seconds, *READERS[kind])
    numbers = result.pop("numbers")
    result["frames"] = len(numbers)
    result["missing"] = (numbers[-1] - numbers[0] + 1 - len(numbers)) if numbers else 0
    print(json.dumps(result))


# --- the run ---

def run_round(flags, args, cores):
    """One stream, every reader on it at once: {reader: its result}."""
    sim = subprocess.Popen([args.sim, "--command-port", "0", "--data-port", "0", "--quiet",
                            "--rate", str(args.rate), "--duration", str(args.seconds + 10),
                            *flags], stdout=subprocess.PIPE)
    ports = re.search(rb"command port (\d+), data port (\d+)", sim.stdout.readline())
    settings = dict(command_port=int(ports.group(1)), data_port=int(ports.group(2)),
                    multicast_address="239.255.42.99")
    env = dict(os.environ, OSTRAMOCAP_LIBRARY=args.library,
               PYTHONPATH=os.pathsep.join([str(SOURCE / "python"),
                                           os.environ.get("PYTHONPATH", "")]))
    readers = {}
    for kind, core in zip(args.readers, cores):
        readers[kind] = subprocess.Popen(
            [sys.executable, __file__, "--reader", kind, "--settings", json.dumps(settings),
             "--seconds", str(args.seconds), "--core", str(core)],
            stdout=subprocess.PIPE, env=env, text=True)
    results = {}
    for kind, process in readers.items():
        out, _ = process.communicate(timeout=args.seconds + 30)
        if process.returncode != 0:
            sys.exit(f"the {kind} reader failed")
        results[kind] = json.loads(out)
    sim.terminate()
    sim.wait()
    return results


def per_frame(rounds, kind, key, less=None):
    """A reader's CPU (key, less the CPU under less) per frame in each round, in
    microseconds, in increasing order."""
    return sorted(1e6 * (r[kind][key] - (r[kind][less] if less else 0)) /
                  max(r[kind]["frames"], 1) for r in rounds)


def median(rounds, kind, key, less=None):
    """The median over the rounds of a reader's CPU per frame (see per_frame)."""
    values = per_frame(rounds, kind, key, less)
    return values[len(values) // 2]


def run_stream(name, flags, args, cores):
    """args.rounds rounds, the readers moving to the next core each round so that no reader
    keeps a busier core; per reader the median of its CPU per frame."""
    rounds = []
    for n in range(args.rounds):
        shift = n % len(cores)
        rounds.append(run_round(flags, args, cores[shift:] + cores[:shift]))
    medians = {}
    for kind in rounds[0]:
        medians[kind] = median(rounds, kind, "cpu")
        reader = median(rounds, kind, "reader")  # the reading thread; the rest: the module's
        frames = sum(r[kind]["frames"] for r in rounds)
        lost = [sum(r[kind][k] or 0 for r in rounds)
                for k in ("missing", "dropped", "system_dropped")]
        print(f"{name:5} {kind:17} {frames:6d} frames  {medians[kind]:8.1f} us CPU a frame "
              f"(median of {len(rounds)}; reader thread {reader:.1f}, others "
              f"{median(rounds, kind, 'cpu', 'reader'):.1f})  missing {lost[0]}  "
              f"queue dropped {lost[1]}  system dropped {lost[2] if kind in READERS else '-'}")
    # Other work on the machine only ever adds to a reader's CPU: the least a reader took in
    # any round is the least disturbed, beside the median.
    least = {kind: per_frame(rounds, kind, "cpu")[0] for kind in rounds[0]}
    pairs = [(k, PLAIN[k]) for k in READERS] + [("package", "plain-all")]
    for kind, plain in pairs:
        if kind in medians and plain in medians:
            print(f"{name:5} ratio {kind} / {plain}: {medians[kind] / medians[plain]:.2f} "
                  f"(least of the rounds {least[kind] / least[plain]:.2f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=3.0, help="of each round")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--rate", type=int, default=1000)
    parser.add_argument("--sim")
    parser.add_argument("--library")
    parser.add_argument("--streams", default=",".join(STREAMS),
                        help="the streams to measure, of " + ", ".join(STREAMS))
    parser.add_argument("--readers", default=",".join((*PLAIN_READERS, *READERS)),
                        help="the readers to run side by side")
    parser.add_argument("--reader", help=argparse.SUPPRESS)
    parser.add_argument("--settings", help=argparse.SUPPRESS)
    parser.add_argument("--core", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.reader:
        reader_main(args.reader, json.loads(args.settings), args.seconds, args.core)
        return
    args.readers = args.readers.split(",")
    args.sim = args.sim or built("pallux-sim", "PALLUX_SIM")
    args.library = args.library or built("libOstraMoCap.so", "OSTRAMOCAP_LIBRARY")
    allowed = sorted(os.sched_getaffinity(0))
    cores = [allowed[-1 - i % len(allowed)] for i in range(len(args.readers))]
    print(f"{args.rate} Hz, {args.rounds} rounds of {args.seconds:g} s; readers on cores "
          f"{cores}; load {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; module "
          f"{args.library}")
    for name in args.streams.split(","):
        run_stream(name, STREAMS[name], args, cores)


if __name__ == "__main__":
    main()
