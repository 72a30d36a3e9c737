"""make_zip.py --module FILE --out ZIP: the add-on as Blender's add-on preferences install it,
carrying the pallux package and the OstraMoCap module, so that it needs nothing else:

    ostra_mocap/...                        the add-on
    ostra_mocap/vendor/pallux/...          the package
    ostra_mocap/vendor/pallux/<module>     the module for the platform the zip is made for,
                                           where the package looks for it first
"""

import argparse
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def files(folder):
    return sorted(p for p in folder.rglob("*.py") if "__pycache__" not in p.parts)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--module", required=True, help="libOstraMoCap.so or OstraMoCap.dlu")
    p.add_argument("--out", required=True)
    args = p.parse_args()
    module = Path(args.module)
    if not module.is_file():
        raise SystemExit(f"make_zip.py: no module at {module}")
    addon, package = HERE / "ostra_mocap", HERE.parent / "python" / "pallux"
    out = Path(args.out)
    part = out.with_name(out.name + ".part")
    with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED) as z:
        for f in files(addon):
            z.write(f, "ostra_mocap/" + f.relative_to(addon).as_posix())
        for f in files(package):
            z.write(f, "ostra_mocap/vendor/pallux/" + f.relative_to(package).as_posix())
        z.write(module, "ostra_mocap/vendor/pallux/" + module.name)
    part.replace(out)
    print(f"make_zip.py: {out}")


if __name__ == "__main__":
    main()
