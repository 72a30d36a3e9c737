"""The queue between the module's thread and the reader: time-outs, a slow reader, stopping,
and errors as exceptions."""

import ctypes
import os
import socket
import threading
import time

import pytest

import pallux
from conftest import wait_until


def native_threads():
    return len(os.listdir("/proc/self/task"))


@pytest.mark.parametrize("unicast", [False, True], ids=["multicast", "unicast"])
def test_the_time_out_ends_the_frames_when_the_stream_stops(sim, unicast):
    server = sim("--rate", "200", "--frames", "300", *(["--unicast"] if unicast else []))
    with pallux.connect(**server.settings()) as client:
        started = time.monotonic()
        frames = sum(1 for _ in client.frames(timeout=0.3))
        waited = time.monotonic() - started
        assert 0 < frames <= 300
        with pytest.raises(pallux.FrameTimeout) as timeout:
            client.get_frame(timeout=0.2)
        assert isinstance(timeout.value, TimeoutError)
        assert "0.2 s" in str(timeout.value)
    assert waited < 300 / 200 + 2.0  # ended by the time-out, not by the sim's end alone


@pytest.mark.parametrize("unicast", [False, True], ids=["multicast", "unicast"])
def test_a_slow_reader_loses_the_oldest_frames_and_is_told_how_many(sim, unicast):
    rate = 200
    server = sim("--rate", str(rate), *(["--unicast"] if unicast else []))
    with pallux.connect(queue_size=8, **server.settings()) as client:
        started = time.monotonic()
        read = []
        while time.monotonic() - started < 1.0:
            read.append(client.get_frame(2.0).number)
            time.sleep(0.05)  # a reader far slower than the stream
        elapsed = time.monotonic() - started
        received, dropped = client.received, client.dropped
    # The module's thread never waited for the reader: it took in the whole stream.
    assert received >= 0.6 * rate * elapsed
    assert dropped >= received - len(read) - 8 - 1
    assert dropped > 0
    # What was read is the newest the queue held: later reads skip over dropped frames.
    assert read == sorted(read)
    assert read[-1] - read[1] > len(read)


@pytest.mark.parametrize("unicast", [False, True], ids=["multicast", "unicast"])
def test_close_stops_cleanly_even_while_a_reader_waits(sim, unicast):
    before = native_threads()
    server = sim("--rate", "200", *(["--unicast"] if unicast else []))
    client = pallux.connect(**server.settings())
    assert client.get_frame(2.0)
    assert native_threads() > before
    ended = threading.Event()

    def reader():
        for _ in client.frames(timeout=30.0):
            pass
        ended.set()

    thread = threading.Thread(target=reader)
    thread.start()
    time.sleep(0.1)
    client.close()
    assert ended.wait(2.0)  # the waiting reader sees the end at once
    thread.join()
    assert wait_until(lambda: native_threads() <= before)  # the module's threads are gone
    client.close()  # a second close does nothing
    with pytest.raises(pallux.ClientClosed):
        client.server
    with pytest.raises(pallux.ClientClosed):
        client.get_frame(0.1)


def test_readers_taking_without_pause_while_another_thread_closes(sim):
    # Every take under way when close() begins ends before the handle goes; every later one
    # ends with what was left, then ClientClosed.
    server = sim("--rate", "500")
    client = pallux.connect(**server.settings())
    assert client.get_frame(2.0)
    failures = []

    def reader(take):
        try:
            while True:
                try:
                    take()
                except pallux.FrameTimeout:
                    pass
        except pallux.ClientClosed:
            pass
        except BaseException as failure:  # noqa: BLE001  (reported below)
            failures.append(failure)

    takes = [lambda: client.get_frame(0.001), client.latest, client.drain,
             lambda: client.get_frame(0)]
    threads = [threading.Thread(target=reader, args=(take,)) for take in takes]
    for thread in threads:
        thread.start()
    time.sleep(0.3)
    client.close()
    for thread in threads:
        thread.join(5.0)
        assert not thread.is_alive()
    assert failures == []


def test_a_server_that_does_not_answer_is_an_error():
    # A data port just freed, not the default one, which another server may stream to.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as freed:
        freed.bind(("127.0.0.1", 0))
        data_port = freed.getsockname()[1]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as silent:  # holds its port
        silent.bind(("127.0.0.1", 0))
        port = silent.getsockname()[1]
        started = time.monotonic()
        with pytest.raises(pallux.PalluxError) as failure:
            pallux.connect(command_port=port, data_port=data_port, wait=0.3)
        assert time.monotonic() - started < 2.0
    assert failure.value.code is None
    assert f"127.0.0.1:{port} within 0.3 s" in str(failure.value)


@pytest.mark.parametrize("settings, code", [
    (dict(command_port=70000), 3),
    (dict(local="no.such.address"), 3),
    (dict(server="not-an-address"), 3),
])
def test_a_client_that_cannot_start_raises_its_result_code(settings, code):
    with pytest.raises(pallux.PalluxError) as failure:
        pallux.connect(**settings)
    assert failure.value.code == code
    assert failure.value.text == "the client could not start: failed"
    assert f"(result {code})" in str(failure.value)


def test_version_and_timecode_text():
    assert pallux.version() == (2, 4, 0, 0)
    assert pallux.timecode_text(0x01020304, 0) == "01:02:03:04.0"
    assert pallux.timecode_text(0x01020304, 0xFFFFFFFF) == "01:02:03:04.-1"


@pytest.mark.parametrize("timecode, subframe", [
    (0, 0), (0x01020304, 0), (0x01020304, 0xFFFFFFFF), (0xFFFFFFFF, 0x7FFFFFFF),
    (0xFF000000, 0x80000000), (0x0A0B0C0D, 9), (0x6463620A, 12345), (0x00FF00FF, 0xFFFFFF85),
])
def test_timecode_text_reads_as_the_module_prints_it(timecode, subframe):
    buffer = ctypes.create_string_buffer(64)
    pallux._library.load().PalluxClient_TimecodeStringify(timecode, subframe, buffer, 64)
    assert pallux.timecode_text(timecode, subframe) == buffer.value.decode("latin-1")


def test_messages_reach_a_python_handler(sim):
    server = sim()
    seen = []
    pallux.set_verbosity(1)
    pallux.set_message_handler(lambda level, text: seen.append((level, text)))
    try:
        pallux.connect(**server.settings()).close()
    finally:
        pallux.set_message_handler(None)
        pallux.set_verbosity(2)
    assert (1, "[Client] Initializing using my address: 127.0.0.1") in seen
    assert all(level <= 1 for level, _ in seen)
