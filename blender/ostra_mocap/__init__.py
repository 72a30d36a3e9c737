"""Pallux motion capture for Blender: a capture server's stream on armatures and empties,
live and recorded, through the pallux package and the OstraMoCap module."""

bl_info = {
    "name": "Pallux Motion Capture",
    "author": "OstraMoCap",
    "version": (2, 4, 0),
    "blender": (3, 4, 0),
    "location": "3D View > Sidebar > Pallux",
    "description": "Live preview and recording of a Pallux motion-capture stream",
    "category": "Animation",
}

if "bpy" in locals():  # a reload from Blender's add-on list
    import importlib

    for _name in ("convert", "figures", "stream", "recorder", "session", "panel"):
        if _name in locals():
            importlib.reload(locals()[_name])

import bpy  # noqa: E402

from . import convert, figures, panel, recorder, session, stream  # noqa: E402,F401


def register():
    for cls in panel.classes:
        bpy.utils.register_class(cls)
    bpy.types.Scene.pallux = bpy.props.PointerProperty(type=panel.PalluxSettings)


def unregister():
    panel.disconnect()
    del bpy.types.Scene.pallux
    for cls in reversed(panel.classes):
        bpy.utils.unregister_class(cls)
