"""latest(): the newest frame at once, or None, without waiting and without exceptions; what
it passes over is counted apart from what the queue dropped."""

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
