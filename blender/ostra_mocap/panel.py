"""The sidebar panel of the 3D view: settings, Connect and Disconnect, the live preview on a
timer, and Record."""

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty

from . import stream
from .session import Session

_live = {"session": None}  # the one connection of this Blender


def current():
    return _live["session"]


class PalluxSettings(bpy.types.PropertyGroup):
    local: StringProperty(name="This computer", default="127.0.0.1",
                          description="Address of this computer's interface to the server")
    server: StringProperty(name="Server", default="127.0.0.1",
                           description="Address of the capture server")
    command_port: IntProperty(name="Command port", default=1510, min=1, max=65535)
    data_port: IntProperty(name="Data port", default=1511, min=1, max=65535)
    unicast: BoolProperty(name="Unicast", default=False,
                          description="Receive the stream by unicast instead of multicast")
    multicast_address: StringProperty(name="Group", default="239.255.42.99",
                                      description="The multicast group of the stream")
    server_type: EnumProperty(
        name="Server type", default="auto",
        items=[("auto", "From its name", "Halden or Ostra, as the server names itself"),
               ("halden", "Halden", "Metres, y up"), ("ostra", "Ostra", "Millimetres, y up")])
    rotation_sense: EnumProperty(
        name="Rotation sense", default="measured",
        items=[("measured", "Measured", "As measured from the stream"),
               ("right-hand", "Right-hand", ""), ("left-hand", "Left-hand", "")])
    refresh: IntProperty(name="Refresh rate", default=30, min=1, max=100,
                         description="Preview updates a second")
    frames: IntProperty(name="Frames", default=1000, min=1, max=1000000,
                        description="Frames to record")
    every: IntProperty(name="Key every n", default=1, min=1, max=1000,
                       description="Keep every n-th frame")
    stream_rate: FloatProperty(name="Stream rate", default=100.0, min=1.0, max=1000.0,
                               description="The stream's frames a second")
    status: StringProperty(name="Status", default="Not connected")
    recording: BoolProperty(default=False)


def _settings(s):
    return dict(server=s.server, local=s.local, command_port=s.command_port,
                data_port=s.data_port, multicast_address=s.multicast_address,
                unicast=s.unicast)


def _tick():
    """The preview timer: poses every figure from the newest frame; ends the recording
    when it is full."""
    session = current()
    scene = bpy.context.scene
    if session is None:
        return None
    settings = scene.pallux
    try:
        session.tick()
        if session.recording is not None and session.recording.done:
            _finish_recording(settings)
    except stream.ConnectError as failure:
        settings.status = str(failure)
    except Exception as failure:  # the timer must go on; the user hears why
        settings.status = f"Preview failed: {failure}"
    for area in bpy.context.screen.areas if bpy.context.screen else ():
        if area.type == "VIEW_3D":
            area.tag_redraw()
    return 1.0 / settings.refresh


def _finish_recording(settings):
    """Keys the take. A take that cannot be keyed yet (its sense unknown) raises
    stream.ConnectError and waits; the timer tries again."""
    session = current()
    wm = bpy.context.window_manager
    wm.progress_begin(0, 100)
    try:
        count, first, last = session.stop_recording(
            settings.stream_rate, lambda share: wm.progress_update(int(100 * share)))
    finally:
        wm.progress_end()
    settings.recording = False
    settings.status = (f"{count} frames keyed, frames {first:g} to {last:g}" if count
                       else "Nothing was recorded")


class PALLUX_OT_connect(bpy.types.Operator):
    bl_idname = "pallux.connect"
    bl_label = "Connect"
    bl_description = "Connect to the capture server and build its figures"

    def execute(self, context):
        s = context.scene.pallux
        if current() is not None:
            return {"CANCELLED"}
        try:
            session = Session(_settings(s), s.server_type, s.rotation_sense)
        except stream.ConnectError as failure:
            s.status = str(failure)
            self.report({"ERROR"}, str(failure))
            return {"CANCELLED"}
        _live["session"] = session
        c = session.connection
        s.status = f"Connected to {c.app or 'a server'} (protocol {c.protocol})"
        bpy.app.timers.register(_tick, first_interval=0.0)
        return {"FINISHED"}


class PALLUX_OT_disconnect(bpy.types.Operator):
    bl_idname = "pallux.disconnect"
    bl_label = "Disconnect"

    def execute(self, context):
        disconnect()
        context.scene.pallux.status = "Not connected"
        context.scene.pallux.recording = False
        return {"FINISHED"}


class PALLUX_OT_record(bpy.types.Operator):
    bl_idname = "pallux.record"
    bl_label = "Record"
    bl_description = "Record the stream; the keys are set when the recording ends"

    def execute(self, context):
        s = context.scene.pallux
        session = current()
        if session is None:
            return {"CANCELLED"}
        if session.recording is None:
            session.start_recording(s.frames, s.every)
            s.recording = True
            s.status = "Recording"
        else:
            try:
                _finish_recording(s)
            except stream.ConnectError as failure:
                s.status = str(failure)
                self.report({"ERROR"}, str(failure))
                return {"CANCELLED"}
        return {"FINISHED"}


class PALLUX_PT_panel(bpy.types.Panel):
    bl_label = "Pallux Motion Capture"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "Pallux"

    def draw(self, context):
        s = context.scene.pallux
        session = current()
        layout = self.layout
        col = layout.column()
        col.enabled = session is None
        for name in ("local", "server", "command_port", "data_port", "unicast"):
            col.prop(s, name)
        row = col.row()
        row.enabled = not s.unicast
        row.prop(s, "multicast_address")
        col.prop(s, "server_type")
        col.prop(s, "rotation_sense")
        row = layout.row()
        row.operator("pallux.connect")
        row.operator("pallux.disconnect")
        if session is not None:
            c = session.connection
            box = layout.box()
            box.label(text=f"{c.app} {'.'.join(map(str, c.client.server.app_version))}, "
                           f"protocol {c.protocol}")
            box.label(text=f"Rotation sense: {session.sense or 'measuring'}")
            box.label(text=f"Frame {session.applied}")
        layout.prop(s, "refresh")
        col = layout.column()
        col.enabled = not s.recording
        col.prop(s, "frames")
        col.prop(s, "every")
        col.prop(s, "stream_rate")
        layout.operator("pallux.record", text="Stop" if s.recording else "Record",
                        depress=s.recording)
        layout.label(text=s.status)


def disconnect():
    session, _live["session"] = current(), None
    if session is not None:
        session.close()
    if bpy.app.timers.is_registered(_tick):
        bpy.app.timers.unregister(_tick)


classes = (PalluxSettings, PALLUX_OT_connect, PALLUX_OT_disconnect, PALLUX_OT_record,
           PALLUX_PT_panel)
