#!/usr/bin/env python3
"""Checks what pallux-listen received against what pallux-sim says it sent.

    check-stream.py ACCOUNT[,ACCOUNT...] LISTEN_OUTPUT [--restart-every N] [--require-exact]

ACCOUNT is the file of `pallux-sim --account`, LISTEN_OUTPUT the JSON lines of
`pallux-listen --json`. Several accounts, comma-separated, are the runs of a server restarted
on the same ports, in order: the listener's frames go to the first until the stream's index
falls back, then to the next. Each received frame is found in the account by its timecode (unique per
stream frame), so the stretch of the stream the listener saw is known exactly. Over that stretch
it works out from the account alone what a listener should report: frames lost on the way,
frames the listener misread, and the counts of missing, duplicate and out-of-order frames and
restarts (from the frames' true place in the stream, not their numbers). Datagrams the client
says it dropped, each with its reason (held back for a ping reply, strays, a second stream's
frames, unreadable ones), are not counted as lost. Prints one JSON object; with
--require-exact exits 1 unless nothing was lost or misread and every reported count equals the
expected one.
"""
import json
import sys

FIELDS = ("markerSets", "looseMarkers", "rigidBodies", "skeletons", "labeledMarkers")


def timecode_text(tc, sub):
    return "%02d:%02d:%02d:%02d.%d" % (tc >> 24, (tc >> 16) & 255, (tc >> 8) & 255, tc & 255, sub)


def read_lines(path):
    out = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("{"):
                out.append(json.loads(line))
    return out


def read_account(path):
    wire, done = [], None
    for o in read_lines(path):
        if "done" in o:
            done = o["done"]
        else:
            wire.append(o)
    return wire, done


def evaluate(wire, received, decoded_malformed, restart_every, from_start, to_end):
    """What a listener should report of the frames it got (`received`, stream indices in
    arrival order), and how many datagrams of that stretch of `wire` never reached it. A
    listener that was there before the server started (`from_start`) owes the whole stream,
    and one that stayed on after it (`to_end`, a run followed by another) all of it."""
    good = [d for d in wire if not d["malformed"] or d["index"] in decoded_malformed]
    # From the datagram the first frame was delivered from to the one the last frame was
    # delivered from, malformed ones included: the client counts what it drops (held back,
    # strays, a second stream's frames, unreadable ones) from its first delivered frame to its
    # last. It passes on no number it has seen already, so the copy it delivered is the first
    # one that reads.
    def first_copy(index):
        return next(i for i, d in enumerate(wire)
                    if d["index"] == index and (not d["malformed"] or index in decoded_malformed))
    p = 0 if from_start else first_copy(received[0])
    q = len(wire) - 1 if to_end else first_copy(received[-1])
    stretch = wire[p:q + 1]

    seen, duplicates, out_of_order, highest = set(), 0, 0, None
    for i in received:
        if i in seen:
            duplicates += 1
        else:
            if highest is not None and i < highest:
                out_of_order += 1
            seen.add(i)
        highest = i if highest is None else max(highest, i)
    lo, hi = min(seen), max(seen)
    sent = {d["index"] for d in stretch if not d["malformed"] or d["index"] in decoded_malformed}
    # Frames the server never sent whole (dropped, spoilt) within what the listener saw.
    true_missing = sum(1 for i in range(lo, hi + 1) if i not in sent)
    # By frame numbers alone a loss shows only between two frames of the same numbering.
    run = (lambda i: i // restart_every) if restart_every > 0 else (lambda i: 0)
    ends = {}
    for i in seen:
        r = run(i)
        a, b = ends.get(r, (i, i))
        ends[r] = (min(a, i), max(b, i))
    detectable = sum(1 for i in range(lo, hi + 1)
                     if i not in seen and ends.get(run(i), (0, -1))[0] < i < ends[run(i)][1])
    return {"stretch": [lo, hi], "undelivered": len(stretch) - len(received),
            "trueMissing": true_missing, "missing": detectable, "duplicates": duplicates,
            "outOfOrder": out_of_order, "restarts": len(ends) - 1,
            "lastSent": max(d["index"] for d in good) if good else -1}


def check(account_paths, listen_path, restart_every=0):
    accounts = [read_account(p) for p in account_paths.split(",")]
    lookups = [{timecode_text(d["timecode"], d["subframe"]): d for d in wire}
               for wire, _ in accounts]
    listened = read_lines(listen_path)
    frames = [o for o in listened if "frame" in o and "timecode" in o]
    summary = next((o["summary"] for o in listened if "summary" in o), None)
    stats = [o["stats"] for o in listened if "stats" in o]

    result = {"sent": sum(len([d for d in w if not d["malformed"]]) for w, _ in accounts),
              "datagrams": sum(len(w) for w, _ in accounts), "received": len(frames),
              "misread": 0, "unknown": 0, "decodedMalformed": 0, "stats": len(stats),
              "summary": summary, "simDone": [done for _, done in accounts]}
    segments = [([], set()) for _ in accounts]
    k, last = 0, None
    for f in frames:
        d = lookups[k].get(f["timecode"])
        # The next run of the server: its stream starts again from index 0.
        if k + 1 < len(accounts) and (d is None or (last is not None and d["index"] < last - 100)):
            nd = lookups[k + 1].get(f["timecode"])
            if nd is not None:
                k, d = k + 1, nd
        if d is None:
            result["unknown"] += 1  # a frame the server never sent, or a timecode misread
            continue
        last = d["index"]
        segments[k][0].append(d["index"])
        if d["malformed"]:
            # A spoilt datagram that still reads as a whole frame (nDataBytes claiming more
            # than was sent, say): fine as long as it is the frame it was made from.
            segments[k][1].add(d["index"])
        same = d["frame"] == f["frame"] and all(d[key] == f[key] for key in FIELDS)
        same = same and d["firstRigidBody"] == f["firstRigidBody"]
        result["misread"] += 0 if same else 1
    result["decodedMalformed"] = sum(len(m) for _, m in segments)

    expected = {"missing": 0, "duplicates": 0, "outOfOrder": 0, "restarts": 0}
    undelivered = true_missing = 0
    result["runsReached"] = 0
    result["behind"] = None
    for n, ((wire, _), (received, decoded)) in enumerate(zip(accounts, segments)):
        if not received:
            continue
        result["runsReached"] += 1
        e = evaluate(wire, received, decoded, restart_every, from_start=n > 0,
                     to_end=n < len(accounts) - 1)
        for key in expected:
            expected[key] += e[key]
        if result["runsReached"] > 1:
            expected["restarts"] += 1  # the server's own restart starts its numbering again
        undelivered += e["undelivered"]
        true_missing += e["trueMissing"]
        if n == len(accounts) - 1:
            # How far the listener's last frame lies behind the server's last one.
            result["behind"] = e["lastSent"] - max(received)
    # Datagrams that reached the listener's computer but not its program: those the client
    # says it dropped (its own counts: held back for a ping reply, strays, a second stream's,
    # unreadable) are accounted for, the rest are lost.
    held = summary.get("framesHeld", 0) if summary else 0
    dropped = {key: summary.get(key, 0) if summary else 0
               for key in ("framesStray", "framesOtherStream", "framesUnreadable")}
    accounted = held + sum(dropped.values())
    result.update(trueLoss=undelivered - accounted if frames else None, held=held,
                  dropped=dropped,
                  trueMissing=true_missing,
                  expected=expected,
                  reported=None if summary is None else {
                      "missing": summary["framesMissing"], "duplicates": summary["duplicates"],
                      "outOfOrder": summary["outOfOrder"], "restarts": summary["restarts"]},
                  systemDrops=None if summary is None else summary.get("systemDrops"))
    return result


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    restart_every = 0
    if "--restart-every" in argv:
        restart_every = int(argv[argv.index("--restart-every") + 1])
        args.remove(str(restart_every))
    r = check(args[0], args[1], restart_every)
    print(json.dumps({k: v for k, v in r.items() if k != "summary"}, sort_keys=True))
    if "--require-exact" in argv:
        done = r["simDone"]
        ok = (r["received"] > 0 and r["trueLoss"] == 0 and r["misread"] == 0 and
              r["unknown"] == 0 and r["reported"] == r["expected"] and
              r["runsReached"] == len(done) and
              r["datagrams"] == sum(d["framesSent"] + d["malformed"] for d in done if d))
        return 0 if ok else 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
