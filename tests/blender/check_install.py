"""Run inside Blender with BLENDER_USER_SCRIPTS set to an empty folder and no
OSTRAMOCAP_LIBRARY: installs the add-on zip as the add-on preferences do, enables it, and
connects through its panel to a simulator: the zip alone carries the package and the module.

    blender -b --factory-startup --python check_install.py -- ZIP COMMAND_PORT DATA_PORT GROUP
"""

import os
import sys
import time
from pathlib import Path

import bpy

zip_path, command_port, data_port, group = sys.argv[sys.argv.index("--") + 1:][:4]
faults = []
if os.environ.get("OSTRAMOCAP_LIBRARY"):
    faults.append("OSTRAMOCAP_LIBRARY is set: the check would not show what the zip carries")
bpy.ops.preferences.addon_install(filepath=zip_path)
bpy.ops.preferences.addon_enable(module="ostra_mocap")
import ostra_mocap  # noqa: E402
from ostra_mocap import panel  # noqa: E402

home = Path(ostra_mocap.__file__).resolve().parent
if not str(home).startswith(os.environ["BLENDER_USER_SCRIPTS"]):
    faults.append(f"the add-on was loaded from {home}, not from the installed copy")
s = bpy.context.scene.pallux
s.command_port, s.data_port = int(command_port), int(data_port)
s.multicast_address = group
bpy.ops.pallux.connect()
session = panel.current()
if session is None:
    faults.append(f"connecting failed: {s.status}")
else:
    import pallux  # the copy the add-on carries

    where = Path(pallux.__file__).resolve()
    module = Path(pallux._library.find()).resolve()
    for what, path in (("package", where), ("module", module)):
        if not str(path).startswith(str(home / "vendor")):
            faults.append(f"the {what} came from {path}, not from the zip")
    deadline = time.monotonic() + 5
    while session.applied is None and time.monotonic() < deadline:
        session.tick()
        time.sleep(0.01)
    if session.applied is None:
        faults.append("no frame posed the figure")
    names = sorted(o.name for o in bpy.data.objects if o.type == "ARMATURE")
    print(f"check_install: {s.status}; armatures {names}; frame {session.applied}")
    # Another file ends the connection: its figures and the timer went with the old one.
    bpy.ops.wm.read_homefile(use_empty=True)
    if panel.current() is not None:
        faults.append("the connection outlived the file it built its figures in")
for f in faults:
    print("  " + f)
print(f"check_install: {len(faults)} faults", flush=True)
sys.exit(1 if faults else 0)
