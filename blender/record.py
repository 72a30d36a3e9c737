"""Records a capture server's stream into a .blend file, without a window:

    blender -b --python blender/record.py -- --server 127.0.0.1 --frames 300 --out take.blend

Connects with the flags of pallux-listen (--local, --command-port, --data-port,
--multicast-address, --unicast), builds a figure per skeleton and an empty per rigid body,
keeps --frames frames (every --every-th), keys them in bulk and saves the file. A failure is
one line on stderr and exit status 1; no file is then written.
"""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import bpy  # noqa: E402

from ostra_mocap import session as sessions, stream  # noqa: E402


def parse(argv):
    p = argparse.ArgumentParser(prog="record.py", description=__doc__.split("\n\n")[0])
    p.add_argument("--server", default="127.0.0.1")
    p.add_argument("--local", default="127.0.0.1")
    p.add_argument("--command-port", type=int, default=1510)
    p.add_argument("--data-port", type=int, default=1511)
    p.add_argument("--multicast-address", default="239.255.42.99")
    p.add_argument("--unicast", action="store_true")
    p.add_argument("--server-type", choices=("auto", "halden", "ostra"), default="auto",
                   help="the server application, when its name says neither (units)")
    p.add_argument("--rotation-sense", choices=("measured", "right-hand", "left-hand"),
                   default="measured", help="how the quaternions turn (measured: from the "
                   "stream)")
    p.add_argument("--frames", type=int, required=True, help="frames to keep")
    p.add_argument("--every", type=int, default=1, help="keep every n-th frame")
    p.add_argument("--stream-rate", type=float, default=100.0,
                   help="the stream's frames a second (one frame number is 1/rate s)")
    p.add_argument("--timeout", type=float, default=10.0,
                   help="give up when no frame comes for this many seconds")
    p.add_argument("--out", required=True, help="the .blend file to write")
    return p.parse_args(argv)


def settings_of(args):
    return dict(server=args.server, local=args.local, command_port=args.command_port,
                data_port=args.data_port, multicast_address=args.multicast_address,
                unicast=args.unicast)


def record(args, on_frame=None):
    """Connects, records and keys; returns the Session. on_frame(frame) sees every frame
    received. Raises stream.ConnectError."""
    if args.frames < 1 or args.every < 1:
        raise stream.ConnectError("--frames and --every are at least 1")
    session = sessions.Session(settings_of(args), args.server_type, args.rotation_sense)
    try:
        session.start_recording(args.frames, args.every)
        last = time.monotonic()
        while not session.recording.full:
            frames = session.tick()
            for frame in frames:
                if on_frame:
                    on_frame(frame)
            if frames:
                last = time.monotonic()
            elif time.monotonic() - last > args.timeout:
                raise stream.ConnectError(f"No frame came for {args.timeout:g} s: the stream "
                                          "stopped before the recording was full.")
            else:
                time.sleep(0.005)
        waited = time.monotonic()
        while True:
            try:
                count, first, end = session.stop_recording(
                    args.stream_rate,
                    lambda share: print(f"keying {100 * share:.0f}%", flush=True))
                break
            except stream.SenseUnknown:
                # Measured anew after a restart of the server, say: the stream goes on.
                if time.monotonic() - waited > args.timeout:
                    raise
                session.tick()
                time.sleep(0.01)
        print(f"record.py: {count} frames keyed, scene frames {first:g} to {end:g}",
              flush=True)
    except BaseException:
        session.close()
        raise
    session.close()
    return session


def main(argv):
    args = parse(argv)
    out = Path(args.out).resolve()
    if not out.parent.is_dir():  # found out before the performer's time is spent
        print(f"record.py: no folder {out.parent} for {args.out}", file=sys.stderr, flush=True)
        return 1
    try:
        record(args)
        bpy.ops.wm.save_as_mainfile(filepath=str(out))
    except stream.ConnectError as failure:
        print(f"record.py: {failure}", file=sys.stderr, flush=True)
        return 1
    except RuntimeError as failure:  # Blender could not write the file
        print(f"record.py: {args.out} was not saved: {failure}", file=sys.stderr, flush=True)
        return 1
    print(f"record.py: saved {args.out}", flush=True)
    return 0


def blender_args():
    """The arguments after "--" on Blender's command line."""
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


if __name__ == "__main__":
    sys.exit(main(blender_args()))
