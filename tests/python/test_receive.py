"""Who receives the stream: in multicast the reader waiting for a frame takes it from the
socket itself (one wake-up a frame), in unicast and on request the module's listener hands
each frame over. Either way every frame arrives once, in order, and a reader that stops
reading still has the stream queued and its losses counted."""

import threading
import time

import pytest

import pallux

WAYS = {
    "multicast-reader": dict(unicast=False, receive_in_reader=True),
    "multicast-listener": dict(unicast=False, receive_in_reader=False),
    "unicast": dict(unicast=True, receive_in_reader=True),
}
APPS = ["halden", "ostra"]


def start(sim, way, *flags):
    return sim("--rate", "300", "--skeletons", "2", *flags,
               *(["--unicast"] if WAYS[way]["unicast"] else []))


@pytest.mark.parametrize("app", APPS)
@pytest.mark.parametrize("way", WAYS)
def test_every_frame_arrives_once_and_in_order(sim, way, app):
    server = start(sim, way, "--app", app)
    settings = server.settings(receive_in_reader=WAYS[way]["receive_in_reader"])
    with pallux.connect(**settings) as client:
        assert client.receives_in_reader == (way == "multicast-reader")
        client.models()
        numbers = []
        segments = set()
        for frame in client.frames(timeout=2.0, count=300):
            numbers.append(frame.number)
            segments.update(len(s.segments) for s in frame.skeletons)
        assert len(numbers) == 300
        assert numbers == list(range(numbers[0], numbers[0] + 300))
        assert segments == {21 if app == "halden" else 24}
        assert client.dropped == 0 and client.skipped == 0


@pytest.mark.parametrize("way", WAYS)
def test_a_reader_that_stops_reading_finds_the_newest_frames_queued(sim, way):
    server = start(sim, way)
    settings = server.settings(receive_in_reader=WAYS[way]["receive_in_reader"])
    with pallux.connect(queue_size=16, **settings) as client:
        for _ in range(30):
            client.get_frame(2.0)
        before = client.received
        time.sleep(0.5)  # the module takes the stream in meanwhile, whoever receives it
        taken_in = client.received - before
        assert taken_in >= 0.6 * 300 * 0.5
        frames = client.drain()
        assert len(frames) == 16
        assert client.dropped >= taken_in - 16 - 2
        newest = client.latest()
        later = newest or client.get_frame(2.0)
        assert later.number > frames[-1].number


@pytest.mark.parametrize("way", ["multicast-reader", "unicast"])
def test_readers_on_several_threads_share_the_stream(sim, way):
    server = start(sim, way)
    with pallux.connect(**server.settings()) as client:
        taken = []
        lock = threading.Lock()

        def read():
            for frame in client.frames(timeout=0.5, count=150):
                with lock:
                    taken.append(frame.number)

        threads = [threading.Thread(target=read) for _ in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert len(taken) == 450
        assert len(set(taken)) == 450  # no frame read twice
        assert sorted(taken) == list(range(min(taken), min(taken) + 450))  # none lost
        assert client.dropped == 0
