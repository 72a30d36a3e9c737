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


@bpy.app.handlers.persistent
def _on_load(*_):
    # Another file replaces the figures (and ends the timer): the connection goes with them.
    panel.disconnect()


def register():
    for cls in panel.classes:
        bpy.utils.register_class(cls)
    bpy.types.Scene.pallux = bpy.props.PointerProperty(type=panel.PalluxSettings)
    bpy.app.handlers.load_pre.append(_on_load)


def unregister():
    if _on_load in bpy.app.handlers.load_pre:
        bpy.app.handlers.load_pre.remove(_on_load)
    panel.disconnect()
    del bpy.types.Scene.pallux
    for cls in reversed(panel.classes):
        bpy.utils.unregister_class(cls)
