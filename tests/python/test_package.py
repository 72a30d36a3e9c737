"""The package itself: its records laid out as a C compiler lays out the C header, and where
it looks for the module."""

import ctypes
import os
import subprocess
import sys
from pathlib import Path

import pytest

from pallux import _library
from pallux import _packed
from pallux import _records

SOURCE = Path(__file__).resolve().parents[2]


def test_records_have_the_layout_of_the_c_header(tmp_path):
    """Every record and field of the package, as a C compiler places it in PalluxC.h, and
    the sizes of the packed frame's records."""
    compiler = os.environ.get("OSTRA_C_COMPILER")
    if not compiler:
        pytest.skip("OSTRA_C_COMPILER names no C compiler")
    lines = ['#include "PalluxC.h"', '#include "RotationSense.h"', "#include <stddef.h>",
             "#include <stdio.h>",
             "int main(void) {"]
    expected = []
    for name, record in _records.RECORDS.items():
        lines.append(f'    printf("{name} %u\\n", (unsigned)sizeof({name}));')
        expected.append(f"{name} {ctypes.sizeof(record)}")
        for field, _ in record._fields_:
            c_field = field.rstrip("_")
            lines.append(f'    printf("{name}.{c_field} %u %u\\n", '
                         f'(unsigned)offsetof({name}, {c_field}), '
                         f'(unsigned)sizeof((({name}*)0)->{c_field}));')
            expected.append(f"{name}.{c_field} {getattr(record, field).offset} "
                            f"{getattr(record, field).size}")
    for name, packed in _packed.PACKED.items():  # read with struct, not ctypes
        lines.append(f'    printf("{name} %u\\n", (unsigned)sizeof({name}));')
        expected.append(f"{name} {packed.size}")
    lines += ["    return 0;", "}"]
    program = tmp_path / "layout.c"
    program.write_text("\n".join(lines) + "\n")
    subprocess.run([compiler, "-std=c99", "-Wall", "-Werror", f"-I{SOURCE / 'client'}",
                    f"-I{SOURCE / 'platform'}", str(program), "-o", str(tmp_path / "layout")],
                   check=True)
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    printed = subprocess.run([str(tmp_path / "layout")], check=True, capture_output=True,
                             text=True, env=env).stdout.split("\n")
    assert printed[:-1] == expected


def test_the_module_is_looked_for_in_order(tmp_path):
    named = tmp_path / "named" / _library.MODULE_NAME
    prefix = tmp_path / "prefix"
    installed = prefix / _library.MODULE_FOLDER / _library.MODULE_NAME
    old, new = tmp_path / "build-old", tmp_path / "build-new"
    for f in (named, installed, old / _library.MODULE_NAME, new / _library.MODULE_NAME):
        f.parent.mkdir(parents=True, exist_ok=True)
        f.write_bytes(b"")
    os.utime(old / _library.MODULE_NAME, (1, 1))
    env = {_library.LIBRARY_VARIABLE: str(named)}
    trees = [old, new]

    beside = tmp_path / "site" / "pallux"  # a wheel's: the module inside the package
    beside.mkdir(parents=True)
    (beside / _library.MODULE_NAME).write_bytes(b"")
    empty = tmp_path / "empty"

    assert _library.find(env, [prefix], trees, beside) == named
    assert _library.find({}, [prefix], trees, beside) == beside / _library.MODULE_NAME
    assert _library.find({}, [prefix], trees, empty) == installed
    assert _library.find({}, [tmp_path / "none"], trees, empty) == new / _library.MODULE_NAME
    with pytest.raises(_library.LibraryNotFoundError) as missing:
        _library.find({}, [tmp_path / "none"], [], empty)
    assert _library.LIBRARY_VARIABLE in str(missing.value)
    # A variable that names nothing is an error, not a reason to take another module.
    with pytest.raises(_library.LibraryNotFoundError) as wrong:
        _library.find({_library.LIBRARY_VARIABLE: str(tmp_path / "gone.so")}, [prefix], trees,
                      beside)
    assert "gone.so" in str(wrong.value)


def test_the_source_tree_knows_its_build_folders():
    trees = _library._build_trees()
    assert all(t.parent == SOURCE and t.name.startswith("build") for t in trees)


def test_sanitizer_builds_are_passed_over_and_said_to_be(tmp_path):
    plain, tsan = tmp_path / "build-gcc", tmp_path / "build-tsan"
    for tree, sanitize in ((plain, ""), (tsan, "thread")):
        (tree / _library.MODULE_NAME).parent.mkdir(parents=True)
        (tree / _library.MODULE_NAME).write_bytes(b"")
        (tree / "CMakeCache.txt").write_text(f"CMAKE_BUILD_TYPE:STRING=Release\n"
                                             f"OSTRA_SANITIZE:STRING={sanitize}\n")
    os.utime(plain / _library.MODULE_NAME, (1, 1))  # the sanitizer build is the newest
    none = [tmp_path / "none"]
    assert _library.find({}, none, [plain, tsan]) == plain / _library.MODULE_NAME
    with pytest.raises(_library.LibraryNotFoundError) as only:
        _library.find({}, none, [tsan])
    assert "sanitizer builds " + str(tsan) in str(only.value)
    assert "OSTRA_SANITIZE" in str(only.value)


@pytest.mark.parametrize("variable", ["PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH"])
def test_an_installed_prefix_named_for_compilers_is_found(tmp_path, variable):
    prefix = tmp_path / "prefix"
    module = prefix / _library.MODULE_FOLDER / _library.MODULE_NAME
    module.parent.mkdir(parents=True)
    module.write_bytes(b"")
    (prefix / "lib" / "pkgconfig").mkdir(parents=True)
    (prefix / "lib" / "pkgconfig" / "ostramocap.pc").write_text("prefix=${pcfiledir}/../..\n")
    told = prefix / "lib" / "pkgconfig" if variable == "PKG_CONFIG_PATH" else prefix
    env = {variable: os.pathsep.join([str(tmp_path / "elsewhere"), str(told)])}
    assert Path(os.path.normpath(_library.find(env, None, []))) == module


def test_a_client_that_cannot_start_says_why_once(tmp_path):
    """The module's absence is one traceback; the half-made client goes without another."""
    env = dict(os.environ, OSTRAMOCAP_LIBRARY=str(tmp_path / "gone.so"))
    env.pop("LD_PRELOAD", None)
    run = subprocess.run([sys.executable, "-c", "import pallux\npallux.Client()\n"],
                         capture_output=True, text=True, env=env)
    assert run.returncode == 1
    assert run.stderr.count("Traceback") == 1, run.stderr
    assert "LibraryNotFoundError" in run.stderr and "gone.so" in run.stderr
    assert "Exception ignored" not in run.stderr, run.stderr
