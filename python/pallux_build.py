"""The package's build backend (PEP 517), with nothing to install first: pip builds the
package from this folder offline, and the OstraMoCap build makes a wheel that carries the
module with it. Run as a program it writes that wheel:

    python3 python/pallux_build.py --module build/libOstraMoCap.so --out build/python/dist
"""

import argparse
import base64
import hashlib
import os
import re
import sys
import sysconfig
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
PACKAGE = "pallux"
# Marks of a module built with a sanitizer, whose run-time an interpreter does not load.
SANITIZER_MARKS = (b"__asan_init", b"__tsan_init", b"__msan_init", b"__ubsan_handle_")


def _project():
    """name, version, description and requires-python of pyproject.toml."""
    text = (HERE / "pyproject.toml").read_text()
    table = text.split("[project]", 1)[1].split("\n[", 1)[0]
    return {key: re.search(rf'^{key}\s*=\s*"([^"]*)"', table, re.M).group(1)
            for key in ("name", "version", "description", "requires-python")}


def _metadata(project):
    readme = (HERE / "README.md").read_text()
    return (f"Metadata-Version: 2.1\nName: {project['name']}\nVersion: {project['version']}\n"
            f"Summary: {project['description']}\n"
            f"Requires-Python: {project['requires-python']}\n"
            f"Description-Content-Type: text/markdown\n\n{readme}")


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def is_sanitizer_build(module):
    data = Path(module).read_bytes()
    return any(mark in data for mark in SANITIZER_MARKS)


def platform_tag():
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def write_wheel(directory, module=None, tag=None):
    """Writes the wheel into directory and gives its file name. With module (a path), the
    wheel carries it inside the package, where the package looks first, and is tagged for
    this platform (or tag)."""
    project = _project()
    name, version = project["name"], project["version"]
    if module is not None and is_sanitizer_build(module):
        raise ValueError(f"{module} is a sanitizer build: a wheel never carries one")
    tag = tag or (f"py3-none-{platform_tag()}" if module else "py3-none-any")
    info = f"{name}-{version}.dist-info"
    files = [(f"{PACKAGE}/{p.name}", p.read_bytes())
             for p in sorted((HERE / PACKAGE).glob("*.py"))]
    if module is not None:
        files.append((f"{PACKAGE}/{Path(module).name}", Path(module).read_bytes()))
    files += [
        (f"{info}/METADATA", _metadata(project).encode()),
        (f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: pallux_build\nRoot-Is-Purelib: "
                           f"{'false' if module else 'true'}\nTag: {tag}\n").encode()),
        (f"{info}/top_level.txt", f"{PACKAGE}\n".encode()),
    ]
    record = [_record_line(n, d) for n, d in files] + [f"{info}/RECORD,,"]
    wheel = f"{name}-{version}-{tag}.whl"
    Path(directory).mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(Path(directory) / wheel, "w", zipfile.ZIP_DEFLATED) as z:
        for n, d in files:
            entry = zipfile.ZipInfo(n, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = (0o755 if n.endswith((".so", ".dlu", ".dylib")) else 0o644) << 16
            z.writestr(entry, d, zipfile.ZIP_DEFLATED)
        z.writestr(f"{info}/RECORD", "\n".join(record) + "\n")
    return wheel


# --- PEP 517 ---

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return write_wheel(wheel_directory)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel that puts this folder on the path, so the sources are the package."""
    project = _project()
    name, version = project["name"], project["version"]
    info = f"{name}-{version}.dist-info"
    files = [(f"_{PACKAGE}_editable.pth", f"{HERE}\n".encode()),
             (f"{info}/METADATA", _metadata(project).encode()),
             (f"{info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: pallux_build\n"
                               b"Root-Is-Purelib: true\nTag: py3-none-any\n")]
    record = [_record_line(n, d) for n, d in files] + [f"{info}/RECORD,,"]
    wheel = f"{name}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(Path(wheel_directory) / wheel, "w") as z:
        for n, d in files:
            z.writestr(n, d)
        z.writestr(f"{info}/RECORD", "\n".join(record) + "\n")
    return wheel


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes the pallux wheel.")
    parser.add_argument("--module", help="the OstraMoCap module the wheel carries")
    parser.add_argument("--out", required=True, help="the folder the wheel goes to")
    parser.add_argument("--tag", help="the wheel's tag (default: this platform's)")
    args = parser.parse_args(argv)
    try:
        print(Path(args.out) / write_wheel(args.out, args.module, args.tag))
    except ValueError as refused:
        print(f"pallux_build: {refused}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
