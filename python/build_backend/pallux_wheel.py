"""The package's own build backend (PEP 517): the package is pure Python, so a wheel is the
package folder and its metadata in a zip, made with the standard library alone. pip then
installs it on a computer without a package index, where fetching a build tool would fail.

Run as a program it writes the wheel that carries an OstraMoCap module inside the package,
where the package looks for it first (the build's `pallux-wheel` target):

    python3 python/build_backend/pallux_wheel.py --module build/libOstraMoCap.so \\
        --out build/python/dist
"""

import argparse
import base64
import hashlib
import re
import sys
import sysconfig
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent  # python/
PACKAGE = "pallux"
# Marks of a module built with a sanitizer, whose run-time a plain interpreter lacks.
SANITIZER_MARKS = (b"__asan_init", b"__tsan_init", b"__msan_init", b"__ubsan_handle_")


def _project():
    """name, version, description and requires-python of pyproject.toml's [project] table
    (plain "key = value" lines; tomllib is not in every Python the package supports)."""
    table, fields = None, {}
    for line in (HERE / "pyproject.toml").read_text().splitlines():
        header = re.match(r"\s*\[([^\]]+)\]\s*$", line)
        if header:
            table = header.group(1).strip()
            continue
        value = re.match(r'\s*([\w-]+)\s*=\s*"([^"]*)"\s*$', line)
        if table == "project" and value:
            fields[value.group(1)] = value.group(2)
    return fields


def _metadata(project):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}",
             f"Version: {project['version']}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    return "\n".join(lines) + "\n"


def _dist_info(project):
    return f"{project['name']}-{project['version']}.dist-info"


def _digest(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(
        b"=").decode()


def is_sanitizer_build(module):
    """True for a module built with a sanitizer: no wheel carries one."""
    data = Path(module).read_bytes()
    return any(mark in data for mark in SANITIZER_MARKS)


def _write(wheel_directory, files, tag, purelib):
    """A wheel of files ({path in the wheel: bytes}) with its metadata: its file name."""
    project = _project()
    name = f"{project['name']}-{project['version']}-{tag}.whl"
    info = _dist_info(project)
    files = dict(files)
    files[f"{info}/METADATA"] = _metadata(project).encode()
    files[f"{info}/WHEEL"] = (f"Wheel-Version: 1.0\nGenerator: pallux_wheel\nRoot-Is-Purelib: "
                              f"{'true' if purelib else 'false'}\nTag: {tag}\n").encode()
    record = "".join(f"{path},{_digest(data)},{len(data)}\n" for path, data in files.items())
    files[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()
    Path(wheel_directory).mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(Path(wheel_directory) / name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files.items():
            entry = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = (0o755 if path.endswith((".so", ".dlu", ".dylib"))
                                   else 0o644) << 16
            wheel.writestr(entry, data, zipfile.ZIP_DEFLATED)
    return name


def _package_files():
    return {f"{PACKAGE}/{p.name}": p.read_bytes()
            for p in sorted((HERE / PACKAGE).glob("*.py"))}


def write_wheel(wheel_directory, module=None, tag=None):
    """The package's wheel in wheel_directory: its file name. With module (a path) the wheel
    carries it inside the package and is tagged for this platform (or tag); a sanitizer
    build is refused with ValueError."""
    files = _package_files()
    if module is None:
        return _write(wheel_directory, files, tag or "py3-none-any", True)
    if is_sanitizer_build(module):
        raise ValueError(f"{module} is a sanitizer build: a wheel never carries one")
    files[f"{PACKAGE}/{Path(module).name}"] = Path(module).read_bytes()
    platform = re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())
    return _write(wheel_directory, files, tag or f"py3-none-{platform}", False)


# --- PEP 517 ---

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    info = Path(metadata_directory) / _dist_info(project)
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(project))
    return info.name


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return write_wheel(wheel_directory)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel that puts python/ on the path: the sources are the package."""
    return _write(wheel_directory, {f"_{PACKAGE}_editable.pth": f"{HERE}\n".encode()},
                  "py3-none-any", True)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes the pallux wheel.")
    parser.add_argument("--module", help="the OstraMoCap module the wheel carries")
    parser.add_argument("--out", required=True, help="the folder the wheel goes to")
    parser.add_argument("--tag", help="the wheel's tag (default: this platform's)")
    args = parser.parse_args(argv)
    try:
        print(Path(args.out) / write_wheel(args.out, args.module, args.tag))
    except ValueError as refused:
        print(f"pallux_wheel: {refused}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
