"""latest() and drain(): the newest frame, or every waiting one, at once, without waiting and
without exceptions; what latest() passes over is counted apart from what the queue
dropped."""

import time

import pytest

import pallux
from conftest import wait_until

MODES = {"multicast": [], "unicast": ["--unicast"]}


@pytest.mark.parametrize("mode", MODES)
def test_latest_gives_the_newest_frame_or_none_at_once(sim, mode):
    # The first frame comes a second after start: latest() must not wait for it.
    server = sim("--rate", "200", "--delay", "1.5", *MODES[mode])
    with pallux.connect(**server.settings()) as client:
        started = time.monotonic()
        assert client.latest() is None
        assert time.monotonic() - started < 0.5
        assert wait_until(lambda: client.received >= 20)
        newest = client.latest()
        assert newest is not None
        # Everything queued before it was passed over, none of it dropped.
        assert client.skipped >= 19 and client.dropped == 0
        after = client.get_frame(2.0)
        assert after.number > newest.number
        # Nothing new since the last read: None, never the same frame twice.
        while True:
            again = client.latest()
            if again is None:
                break
            assert again.number > after.number
            after = again


def test_latest_after_close_gives_what_was_left_then_ends(sim):
    server = sim("--rate", "200")
    client = pallux.connect(**server.settings())
    assert wait_until(lambda: client.received >= 5)
    queued = client._counts().queued
    client.close()
    kept = client.latest()
    if queued:
        assert kept is not None
    with pytest.raises(pallux.ClientClosed):
        client.latest()
    with pytest.raises(pallux.ClientClosed):
        client.get_frame(0.1)
    assert client.received >= 5  # the counts outlive the client


@pytest.mark.parametrize("mode", MODES)
def test_drain_takes_every_waiting_frame_in_order(sim, mode):
    server = sim("--rate", "200", "--delay", "1", *MODES[mode])
    with pallux.connect(**server.settings()) as client:
        assert client.drain() == []  # nothing yet, and no waiting for it
        assert wait_until(lambda: client.received >= 30)
        taken = client.drain()
        numbers = [f.number for f in taken]
        assert len(taken) >= 30 and numbers == sorted(numbers)
        assert numbers == list(range(numbers[0], numbers[0] + len(numbers)))
        assert client.skipped == 0 and client.dropped == 0
        later = client.get_frame(2.0)
        assert later.number > numbers[-1]
    with pytest.raises(pallux.ClientClosed):
        while True:  # what was left at the close, then the end
            client.drain()
