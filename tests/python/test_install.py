"""The package installs as the README says, offline (pip's index points nowhere), into a
fresh virtual environment, and streams from there: from the source folder (the module named
by OSTRAMOCAP_LIBRARY) and as the wheel the build makes, which carries the module and finds
it before anything else."""

import glob
import os
import re
import shutil
import subprocess
import sys
import venv
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python" / "build_backend"))
import pallux_wheel  # noqa: E402  (the package's own backend)

SOURCE = Path(__file__).resolve().parents[2]
README = SOURCE / "README.md"

# Streams from a simulator given by its ports and group, from outside the source tree, and
# tells which module it used.
STREAM = """
import sys, pallux
from pallux import _library
with pallux.connect(command_port=int(sys.argv[1]), data_port=int(sys.argv[2]),
                    multicast_address=sys.argv[3]) as c:
    frames = list(c.frames(timeout=2.0, count=20))
    print(len(frames), c.convention.units, _library.find())
"""


ENV = "~/pallux-env"  # the README's environment, made fresh by each test


def readme_commands():
    """The README's shell lines of its Python section, as written."""
    section = README.read_text().split("### From Python", 1)[1].split("\n## ", 1)[0]
    return [line.strip() for line in section.splitlines()
            if re.match(r"    (python3|cmake|~/pallux-env/bin/pip) ", line)]


def offline_environment():
    """pip with no index to reach: one it tried would fail at once, not wait."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("PIP_")}
    env.update(PIP_INDEX_URL="http://127.0.0.1:9/", PIP_NO_CACHE_DIR="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1")
    return env


def fresh_venv(where):
    venv.EnvBuilder(with_pip=True, clear=True).create(where)
    return where / "bin" / "python"


def pip_line(command, environment, replacements):
    """The README's pip line for the environment made here, its paths replaced."""
    words = command.split()
    assert words[:2] == [f"{ENV}/bin/pip", "install"], command
    out = [str(environment / "bin" / "pip"), "install"]
    for word in words[2:]:
        word = replacements.get(word, word)
        out += sorted(glob.glob(word)) if "*" in word else [word]
    return out


def stream(python, sim, cwd, env):
    server = sim("--rate", "200")
    run = subprocess.run([str(python), "-c", STREAM, str(server.command_port),
                          str(server.data_port), server.group], capture_output=True, text=True,
                         cwd=cwd, env=env, timeout=60)
    assert run.returncode == 0, run.stderr
    count, units, module = run.stdout.split()
    assert count == "20" and units == "metres"
    return Path(module)


SOURCE_INSTALL = f"{ENV}/bin/pip install ./python"
WHEEL_INSTALL = f"{ENV}/bin/pip install build/python/dist/pallux-*.whl"


def test_the_readme_gives_the_commands_run_here():
    commands = readme_commands()
    assert f"python3 -m venv {ENV}" in commands
    assert SOURCE_INSTALL in commands
    assert "cmake --build build --target pallux-wheel" in commands
    assert WHEEL_INSTALL in commands


def test_the_source_folder_installs_offline_and_streams(sim, tmp_path):
    python = fresh_venv(tmp_path / "env")
    env = offline_environment()
    run = subprocess.run(pip_line(SOURCE_INSTALL, tmp_path / "env",
                                  {"./python": str(SOURCE / "python")}),
                         capture_output=True, text=True, env=env, cwd=tmp_path, timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    env.pop("PYTHONPATH", None)  # the installed package, not the source tree's
    module = stream(python, sim, tmp_path, env)
    assert module == Path(os.environ["OSTRAMOCAP_LIBRARY"])


def test_the_wheel_carries_the_module_and_finds_it_first(sim, tmp_path):
    module = os.environ["OSTRAMOCAP_LIBRARY"]
    if pallux_wheel.is_sanitizer_build(module):
        # Never put in a wheel: a plain interpreter cannot load it.
        with pytest.raises(ValueError, match="sanitizer build"):
            pallux_wheel.write_wheel(tmp_path / "dist", module)
        return
    build = os.environ.get("OSTRA_BUILD_DIR")
    if build and shutil.which("cmake"):
        built = subprocess.run(["cmake", "--build", build, "--target", "pallux-wheel"],
                               capture_output=True, text=True, timeout=300)
        assert built.returncode == 0, built.stdout + built.stderr
        wheels = str(Path(build) / "python" / "dist" / "pallux-*.whl")
    else:
        pallux_wheel.write_wheel(tmp_path / "dist", module)
        wheels = str(tmp_path / "dist" / "pallux-*.whl")
    python = fresh_venv(tmp_path / "env")
    env = offline_environment()
    line = pip_line(WHEEL_INSTALL, tmp_path / "env", {"build/python/dist/pallux-*.whl": wheels})
    assert len(line) == 3, line  # exactly one wheel
    run = subprocess.run(line, capture_output=True, text=True, env=env, cwd=tmp_path,
                         timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    # Another module named, or a build tree near, would be found later than the wheel's.
    env.pop("OSTRAMOCAP_LIBRARY")
    env.pop("PYTHONPATH", None)
    found = stream(python, sim, tmp_path, env)
    assert found.parent.name == "pallux" and (tmp_path / "env") in found.parents
    assert found.read_bytes() == Path(module).read_bytes()
