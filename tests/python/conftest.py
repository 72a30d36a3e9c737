"""Fixtures of the pallux package's tests: simulated servers on free ports of 127.0.0.1.

CTest passes PALLUX_SIM (the simulator) and OSTRAMOCAP_LIBRARY (the module of the build)."""

import os
import random
import re
import subprocess
import time

import pytest

PORTS = re.compile(rb"command port (\d+), data port (\d+)")


def program_environment():
    """The environment for the project's own programs: a sanitizer run-time preloaded for
    Python's sake would clash with the one those programs carry."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


class Sim:
    def __init__(self, *args):
        # A group of its own as well as ports: nothing else streaming here reaches the client.
        self.group = "239.255.%d.%d" % (random.randrange(256), random.randrange(1, 255))
        self.args = [os.environ["PALLUX_SIM"], "--command-port", "0", "--data-port", "0",
                     "--multicast-address", self.group, "--quiet", *args]
        if "--duration" not in args:
            self.args += ["--duration", "30"]  # nothing outlives a failed test for long
        self.process = subprocess.Popen(self.args, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=program_environment())
        line = self.process.stdout.readline()
        found = PORTS.search(line)
        if not found:
            self.stop()
            raise RuntimeError(f"pallux-sim did not start: {line!r}")
        self.command_port, self.data_port = int(found.group(1)), int(found.group(2))
        self.unicast = "--unicast" in args

    def settings(self, **more):
        return dict(command_port=self.command_port, data_port=self.data_port,
                    multicast_address=self.group, unicast=self.unicast, **more)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


@pytest.fixture
def sim():
    """sim(*flags): a pallux-sim on free ports, stopped after the test."""
    started = []

    def start(*args):
        started.append(Sim(*args))
        return started[-1]

    yield start
    for s in started:
        s.stop()


def wait_until(condition, timeout=5.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True
