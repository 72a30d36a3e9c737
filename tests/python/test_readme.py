"""The README's Python example, run as it stands against pallux-sim on its defaults. The
default ports are used by whatever else runs here, so both run in a network namespace of the
test's own, where 127.0.0.1 is theirs alone."""

import os
import re
import shutil
import subprocess
import sys
import uuid
from pathlib import Path

import pytest

from conftest import program_environment

README = Path(__file__).resolve().parents[2] / "README.md"


def examples():
    found = re.findall(r"```python\n(.*?)```", README.read_text(), re.S)
    assert found, "the README has no Python example"
    return found


def example():
    return examples()[0]


def test_the_example_has_ten_lines():
    assert len([line for line in example().splitlines() if line.strip()]) <= 10


@pytest.fixture
def namespace():
    if os.geteuid() != 0 or not shutil.which("ip"):
        pytest.skip("network namespaces need root and the ip tool")
    name = f"ostra-py-{os.getpid()}-{uuid.uuid4().hex[:6]}"
    subprocess.run(["ip", "netns", "add", name], check=True)
    try:
        subprocess.run(["ip", "-n", name, "link", "set", "lo", "up"], check=True)
        yield name
    finally:
        subprocess.run(["ip", "netns", "del", name], check=False)


def run_in(namespace, tmp_path, text):
    """Runs the example text against pallux-sim on its defaults, both in the namespace."""
    script = tmp_path / "example.py"
    script.write_text(text)
    inside = ["ip", "netns", "exec", namespace]
    sim = subprocess.Popen(inside + [os.environ["PALLUX_SIM"], "--duration", "20", "--quiet"],
                           stdout=subprocess.PIPE, env=program_environment())
    try:
        assert b"command port 1510, data port 1511" in sim.stdout.readline()
        run = subprocess.run(inside + [sys.executable, str(script)], capture_output=True,
                             text=True, timeout=60)
    finally:
        sim.terminate()
        sim.wait(5)
        sim.stdout.close()
    assert run.returncode == 0, run.stderr
    return run.stdout.splitlines()


def test_the_example_prints_the_stream(namespace, tmp_path):
    lines = run_in(namespace, tmp_path, example())
    assert lines[0] == "Halden protocol (2, 3, 0, 0)"
    assert "RigidBodyDef Prop1" in lines and "SkeletonDef Walker1" in lines
    frames = [l for l in lines if re.match(r"\d+ 01:00:\d\d:\d\d\.\d+ 1:\(", l)]
    assert len(frames) == 100
    assert lines[-1].endswith("frames dropped")


def test_the_live_loop_shows_the_newest_frames(namespace, tmp_path):
    (live,) = [e for e in examples() if "latest()" in e]
    lines = run_in(namespace, tmp_path, live)
    shown = [l for l in lines if re.match(r"\d+ Walker1 Hips \(", l)]
    # Redraws at 60 a second of a stream of 100: about one frame each, never one twice.
    assert 60 <= len(shown) <= 120
    numbers = [int(l.split()[0]) for l in shown]
    assert numbers == sorted(set(numbers))
    assert lines[-1].startswith("metres ")
