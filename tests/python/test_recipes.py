"""Every recipe of the README, run as it is printed, in the README's order, on a clean clone of
this source tree, as a new user would: one shell whose exported variables carry from one
recipe to the next, a home folder of its own, and a network namespace of its own, where the
default ports 1510 and 1511 that the recipes use are free. Each test names the recipe it runs
by a line of it; a recipe that is gone, moved out of order or fails is a failed test."""

import os
import re
import shutil
import signal
import subprocess
import uuid
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
README = (SOURCE / "README.md").read_text()


def code_blocks(text):
    """The README's code, in order: (start offset, kind, text) for each fenced block (its
    language) and each indented block ("shell")."""
    found = []
    lines = text.splitlines(keepends=True)
    at, offset, previous_blank = 0, 0, True
    while at < len(lines):
        line = lines[at]
        fence = re.match(r"```(\w*)\s*$", line)
        indent = len(line) - len(line.lstrip(" "))
        if fence:
            start, body = offset, []
            at, offset = at + 1, offset + len(line)
            while at < len(lines) and not lines[at].startswith("```"):
                body.append(lines[at])
                at, offset = at + 1, offset + len(lines[at - 1])
            found.append((start, fence.group(1), "".join(body)))
            offset += len(lines[at]) if at < len(lines) else 0
            at, previous_blank = at + 1, False
            continue
        if previous_blank and line.strip() and indent >= 4:
            start, body = offset, []
            while at < len(lines) and (not lines[at].strip() or
                                       len(lines[at]) - len(lines[at].lstrip(" ")) >= indent):
                body.append(lines[at][indent:] if lines[at].strip() else "\n")
                at, offset = at + 1, offset + len(lines[at - 1])
            found.append((start, "shell", "".join(body).rstrip() + "\n"))
            previous_blank = True
            continue
        previous_blank = not line.strip()
        at, offset = at + 1, offset + len(line)
    return found


BLOCKS = code_blocks(README)
_last_offset = [-1]


def recipe(line, kind="shell"):
    """The README's block of this kind that holds this line; it must come after the recipe run
    before it."""
    for start, block_kind, text in BLOCKS:
        if block_kind == kind and line in text:
            break
    else:
        pytest.fail(f"the README has no {kind} block with {line!r}")
    assert start > _last_offset[0], f"the recipe with {line!r} comes before the one run last"
    _last_offset[0] = start
    return text


def inline(command):
    """A command the README gives inside a sentence, as `command`."""
    start = README.find(f"`{command}`")
    assert start >= 0, f"the README no longer gives `{command}`"
    assert start > _last_offset[0], f"`{command}` comes before the recipe run last"
    _last_offset[0] = start
    return command + "\n"


class Shell:
    """The user's shell in the clone: each recipe runs in bash there, inside the namespace,
    with the variables the recipes before it exported."""

    def __init__(self, root, namespace):
        self.clone, self.home, self.namespace = root / "clone", root / "home", namespace
        self.exports = root / "exports.sh"
        self.home.mkdir()
        self.exports.write_text("")
        subprocess.run(["git", "clone", "--quiet", str(SOURCE), str(self.clone)], check=True)
        # Beside the user's own, the compiler cache that the project's check lends to the
        # builds (scripts/test-all.sh): it changes no object, only how soon it is there.
        env = {k: v for k, v in os.environ.items()
               if k in ("PATH", "LANG", "LC_ALL", "TERM", "TMPDIR", "USER", "LOGNAME", "CI",
                        "JOBS", "CMAKE_C_COMPILER_LAUNCHER", "CMAKE_CXX_COMPILER_LAUNCHER")
               or k.startswith("CCACHE_")}
        env["HOME"] = str(self.home)
        self.env = env

    def command(self, script, keep=True):
        # What a background recipe exports is not kept: it ends after the recipes beside it.
        wrapped = (f"set -e\nsource {self.exports}\ncd {self.clone}\n{script}\n" +
                   (f"export -p > {self.exports}\n" if keep else ""))
        return ["ip", "netns", "exec", self.namespace, "bash", "-c", wrapped]

    def run(self, script, timeout=300):
        done = subprocess.run(self.command(script), capture_output=True, text=True,
                              env=self.env, timeout=timeout, stdin=subprocess.DEVNULL)
        assert done.returncode == 0, (f"{script}\nexit {done.returncode}\n--- stdout\n"
                                      f"{done.stdout[-4000:]}\n--- stderr\n{done.stderr[-4000:]}")
        return done.stdout + done.stderr

    def start(self, script):
        """A recipe that serves until it is stopped: runs in the background."""
        return subprocess.Popen(self.command(script, keep=False), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=self.env,
                                stdin=subprocess.DEVNULL, start_new_session=True)

    @staticmethod
    def stop(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGINT)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        output = process.stdout.read().decode(errors="replace")
        process.stdout.close()
        return output


@pytest.fixture(scope="module")
def shell(tmp_path_factory):
    if os.geteuid() != 0 or not shutil.which("ip"):
        pytest.skip("the recipes use the default ports: a network namespace of their own needs "
                    "root and the ip tool")
    if not (SOURCE / ".git").exists() or not shutil.which("git"):
        pytest.skip("a clean clone needs git and a git checkout")
    namespace = f"ostra-recipes-{os.getpid()}-{uuid.uuid4().hex[:6]}"
    subprocess.run(["ip", "netns", "add", namespace], check=True)
    try:
        subprocess.run(["ip", "-n", namespace, "link", "set", "lo", "up"], check=True)
        yield Shell(tmp_path_factory.mktemp("recipes"), namespace)
    finally:
        subprocess.run(["ip", "netns", "del", namespace], check=False)


def test_the_main_job_runs_on_a_fresh_clone(shell):
    out = shell.run(recipe("bash scripts/demo.sh"), timeout=900)
    pictures = list((shell.clone / "demo-out").glob("*.png"))
    assert pictures, out[-2000:]
    # The other set-up command is the suite that runs this test.
    recipe("bash scripts/test-all.sh")


def test_the_programs_are_built_where_the_readme_says_and_tell_their_flags(shell):
    out = shell.run(recipe("build/tools/pallux-sim/pallux-sim --help"), timeout=1200)
    assert "usage: pallux-sim" in out and "usage: pallux-listen" in out, out[-3000:]
    assert re.search(r"^  snapshot FILE.png", out, re.M), out[-3000:]  # ostra-host --commands
    assert re.search(r"^  IDC_CONNECT 1016$", out, re.M), out[-3000:]  # and the control ids
    for program in ("tools/pallux-sim/pallux-sim", "tools/pallux-listen/pallux-listen",
                    "ostra-host", "libOstraMoCap.so"):
        assert (shell.clone / "build" / program).is_file(), program


def test_the_stream_demo_streams_in_its_folder(shell):
    out = shell.run(inline("bash scripts/stream-demo.sh"))
    assert re.search(r"^summary: 300 frames received", out, re.M), out[-2000:]
    assert not (shell.clone / "build-demo").exists()


def test_a_take_is_recorded_replayed_and_keyed(shell):
    out = shell.run(recipe("--duration 20 &"), timeout=120)
    assert re.search(r"^take: \d{3,} datagrams, 1 model definitions, 1 identities in "
                     r"walk.plxtake", out, re.M), out[-2000:]

    server = shell.start(recipe("--replay walk.plxtake --loop"))
    try:
        heard = shell.run("build/tools/pallux-listen/pallux-listen --frames 20 --timeout 5 --json")
    finally:
        served = shell.stop(server)
    assert heard.count('"frame"') == 20, heard[-2000:] + served[-2000:]

    out = shell.run(recipe("build/ostra-host - <<'EOF'"), timeout=180)
    keys = re.search(r'"node":"Dancer","keys":(\d+)', out)
    assert keys and int(keys.group(1)) > 0, out[-3000:]

    shell.run(recipe("pallux-take export walk.plxtake walk.bvh"))
    bvh = (shell.clone / "walk.bvh").read_text()
    assert bvh.startswith("HIERARCHY") and "MOTION" in bvh, bvh[:500]
    rows = (shell.clone / "walk.csv").read_text().splitlines()
    assert len(rows) > 100, rows[:3]


def test_the_cpp_program_builds_with_pkg_config_and_with_cmake(shell):
    (shell.clone / "app.cpp").write_text(recipe("#include <OstraMoCap/PalluxClient.h>", "cpp"))
    out = shell.run(recipe("c++ app.cpp $(pkg-config --cflags --libs ostramocap) -o app"))
    frames = re.search(r"^(\d+) frames$", out, re.M)
    assert frames and int(frames.group(1)) > 0, out[-2000:]

    app = shell.clone / "app-folder"
    app.mkdir()
    shutil.copy(shell.clone / "app.cpp", app / "app.cpp")
    (app / "CMakeLists.txt").write_text(recipe("find_package(OstraMoCap REQUIRED)", "cmake"))
    command = "cmake -S . -B build-app -DCMAKE_PREFIX_PATH=~/ostramocap && cmake --build build-app"
    shell.run(f"cd {app}\n" + inline(command))
    assert (app / "build-app" / "app").is_file()


def test_the_c_program_builds_and_receives(shell):
    (shell.clone / "app.c").write_text(recipe("#include <OstraMoCap/PalluxC.h>", "c"))
    out = shell.run(recipe("cc app.c $(pkg-config --cflags --libs ostramocap) -o app-c"))
    frames = re.search(r"^(\d+) frames$", out, re.M)
    assert frames and int(frames.group(1)) > 0, out[-2000:]


def run_example(shell, python, extra=""):
    server = shell.start("build/tools/pallux-sim/pallux-sim --duration 20 --quiet")
    try:
        out = shell.run(f"sleep 1\n{extra}{python} example.py", timeout=60)
    finally:
        shell.stop(server)
    lines = out.splitlines()
    assert lines and lines[0] == "Halden protocol (2, 3, 0, 0)", out[-2000:]
    assert len([l for l in lines if re.match(r"\d+ 01:00:", l)]) == 100, out[-2000:]


def test_the_python_package_finds_the_module_installed_built_or_in_its_wheel(shell):
    shell.run(recipe("~/pallux-env/bin/pip install ./python"), timeout=300)
    wheel = recipe("cmake --build build --target pallux-wheel")
    from_tree = inline("export PYTHONPATH=$PWD/python")
    (shell.clone / "example.py").write_text(recipe("import pallux", "python"))
    # No OSTRAMOCAP_LIBRARY: the prefix installed above is found through PKG_CONFIG_PATH.
    run_example(shell, "~/pallux-env/bin/python")
    # Instead, the wheel that carries the build's module, with no prefix named.
    shell.run("~/pallux-env/bin/pip uninstall --yes pallux")
    shell.run(wheel, timeout=300)
    run_example(shell, "~/pallux-env/bin/python", "unset PKG_CONFIG_PATH\n")
    # From the source tree, with no prefix named: the module of the build folder.
    run_example(shell, "python3", "unset PKG_CONFIG_PATH\n" + from_tree)

    (shell.clone / "live.py").write_text(recipe("frame = client.latest()", "python"))
    server = shell.start("build/tools/pallux-sim/pallux-sim --duration 20 --quiet --app ostra")
    try:
        out = shell.run("sleep 1\npython3 live.py", timeout=60)
    finally:
        shell.stop(server)
    lines = out.splitlines()
    assert len([l for l in lines if re.match(r"\d+ \S+ \S+ ", l)]) > 10, out[-2000:]
    assert lines[-1].startswith("millimetres"), out[-2000:]


def test_one_subsystems_tests_run_from_the_project_folder(shell):
    out = shell.run(recipe("ctest --test-dir build -L helpers"), timeout=300)
    assert "100% tests passed" in out and "No tests were found" not in out, out[-2000:]
