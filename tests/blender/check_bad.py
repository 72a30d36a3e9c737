"""Run inside Blender: the add-on's panel meets bad input with a message and leaves the scene
as it was. CHECK_CASE names the case: "no-server" (nothing answers on the command port),
"no-module" (OSTRAMOCAP_LIBRARY names a missing file), "refused" (an address that is none).

    blender -b --factory-startup --python check_bad.py -- CASE COMMAND_PORT DATA_PORT
"""

import sys
from pathlib import Path

import bpy

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "blender"))
import ostra_mocap  # noqa: E402
from ostra_mocap import panel  # noqa: E402

case, port, data = sys.argv[sys.argv.index("--") + 1:][:3]
wanted = {"no-server": "does not answer", "no-module": "module was not found",
          "refused": "settings were refused"}[case]
ostra_mocap.register()
s = bpy.context.scene.pallux
s.command_port = int(port)
s.data_port = int(data)
if case == "refused":
    s.server = "not an address"
before = (len(bpy.data.objects), len(bpy.data.collections), len(bpy.data.armatures))
try:
    result = bpy.ops.pallux.connect()
except RuntimeError as report:  # a script's operator call raises what the user is shown
    result = {"CANCELLED"}
    print(f"check_bad: the operator reported: {report}")
after = (len(bpy.data.objects), len(bpy.data.collections), len(bpy.data.armatures))
faults = []
if "CANCELLED" not in result:
    faults.append(f"connect gave {result}")
if wanted not in s.status:
    faults.append(f"the panel says {s.status!r}, not something with {wanted!r}")
if after != before or panel.current() is not None:
    faults.append(f"the scene went from {before} to {after} objects, collections, armatures")
print(f"check_bad {case}: {s.status!r}, {len(faults)} faults", flush=True)
for f in faults:
    print("  " + f)
sys.exit(1 if faults else 0)
