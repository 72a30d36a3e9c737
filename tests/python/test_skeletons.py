"""Skeletons as a host needs them: the layout from the model definitions (names, ids,
parents, offsets), each frame's segments by name, the server type's units and the way its
rest pose faces, and the rotation sense; for both server types and transports."""

import ctypes
import math

import pytest

import pallux
from conftest import wait_until

LAYOUTS = {"halden": ("Halden", [], 21), "ostra": ("Ostra", [], 24),
           "ostra-toes": ("Ostra", ["--toes"], 26)}
MODES = {"multicast": [], "unicast": ["--unicast"]}


def definition(bodies, name="Walker"):
    return pallux.SkeletonDef(name, 1, tuple(pallux.RigidBodyDef(n, i, p, x, 0.0, 0.0)
                                             for n, i, p, x in bodies))


@pytest.mark.parametrize("bodies, parents", [
    # a chain, children before and after their parents
    ([("Hips", 1, 0, 0.0), ("Spine", 2, 1, 1.0), ("Head", 3, 2, 2.0), ("Leg", 4, 1, 3.0)],
     [None, "Hips", "Spine", "Hips"]),
    ([("Leg", 4, 1, 3.0), ("Hips", 1, 0, 0.0)], ["Hips", None]),
    # a second id that names no segment: a root
    ([("A", 1, 99, 0.0), ("B", 2, 1, 0.0)], [None, "A"]),
    # a segment its own parent: a root
    ([("A", 1, 1, 0.0), ("B", 2, 1, 0.0)], [None, "A"]),
    # a cycle: the definitions do not form a hierarchy, so none is claimed
    ([("A", 1, 2, 0.0), ("B", 2, 1, 0.0), ("C", 3, 1, 0.0)], [None, None, None]),
    # two segments of one id: which is meant cannot be told
    ([("A", 1, 0, 0.0), ("B", 1, 1, 0.0), ("C", 2, 1, 0.0)], [None, None, None]),
])
def test_parents_come_from_the_definitions_only_where_they_form_a_tree(bodies, parents):
    layout = pallux.SkeletonLayout.from_definition(definition(bodies))
    assert [s.parent for s in layout.segments] == parents
    assert [s.name for s in layout.segments] == [b[0] for b in bodies]
    assert [s.offset for s in layout.segments] == [(b[3], 0.0, 0.0) for b in bodies]
    for s in layout.segments:
        assert (s.parent is None) == (s.parent_id is None)


def rest_position(layout, name):
    """A segment's rest position: its offsets summed up the chain to the root."""
    x = y = z = 0.0
    segment = layout.segment(name)
    while segment is not None:
        x, y, z = x + segment.offset[0], y + segment.offset[1], z + segment.offset[2]
        segment = layout.segment(segment.parent) if segment.parent else None
    return x, y, z


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("layout_name", LAYOUTS)
def test_segments_by_name_follow_the_layout(sim, mode, layout_name):
    app, flags, count = LAYOUTS[layout_name]
    server = sim("--app", app.lower(), "--rate", "200", *flags, *MODES[mode])
    with pallux.connect(**server.settings()) as client:
        models = client.models()
        (definition_,) = [m for m in models if isinstance(m, pallux.SkeletonDef)]
        layout = client.skeleton_layouts[definition_.id]
        frames = list(client.frames(timeout=2.0, count=40))
        convention = client.convention
        assert client.rotation_sense in (None, "right-hand", "left-hand")

    assert convention is pallux.CONVENTIONS[app]
    assert [s.name for s in layout.segments] == [b.name for b in definition_.rigid_bodies]
    assert len(layout.segments) == count
    roots = [s for s in layout.segments if s.parent is None]
    assert len(roots) == 1
    # Every segment reaches the root through its parents.
    for s in layout.segments:
        seen = 0
        while s.parent is not None:
            s = layout.segment(s.parent)
            seen += 1
            assert seen <= count
        assert s is roots[0]

    # A figure of a person's size in the convention's units; standing up its up axis.
    heights = [rest_position(layout, s.name)[1] for s in layout.segments]
    height_m = (max(heights) - min(heights)) * convention.metres_per_unit
    assert 1.2 < height_m < 2.2

    for frame in frames:
        (skeleton,) = frame.skeletons
        assert skeleton.name == definition_.name
        assert frame.skeleton(definition_.name) is skeleton
        assert frame.skeleton(skeleton.id) is skeleton
        by_name = skeleton.by_name()
        assert set(by_name) == {s.name for s in layout.segments}
        for s in layout.segments:
            assert skeleton.segment(s.name) is by_name[s.name]
            assert by_name[s.name].id == s.id
        # Bones keep their length: a segment lies its offset's length from its parent in
        # every frame, in the same units as the definitions.
        for s in layout.segments:
            if s.parent is None:
                continue
            bone = math.dist(by_name[s.name].position, by_name[s.parent].position)
            assert bone == pytest.approx(math.hypot(*s.offset), rel=1e-3, abs=1e-4)
        assert skeleton.segment("no such segment") is None


@pytest.mark.parametrize("app", ["halden", "ostra"])
def test_the_rest_pose_faces_and_holds_its_left_side_as_the_convention_says(sim, app):
    flags = ["--toes"] if app == "ostra" else []
    server = sim("--app", app, *flags)
    with pallux.connect(**server.settings()) as client:
        client.models()
        (layout,) = client.skeleton_layouts.values()
        convention = client.convention
    axis = {"x": 0, "y": 1, "z": 2}
    names = [s.name for s in layout.segments]
    toe = next(n for n in names if "toe" in n.lower())
    foot = layout.segment(toe).parent
    forward = rest_position(layout, toe)[axis[convention.faces[1]]] - \
        rest_position(layout, foot)[axis[convention.faces[1]]]
    assert forward * (1 if convention.faces[0] == "+" else -1) > 0
    left = next(n for n in names if n.lower().startswith(("l", "left")) and "hand" in n.lower())
    right = next(n for n in names if n.lower().startswith(("r", "right")) and "hand" in n.lower())
    side = rest_position(layout, left)[axis[convention.left[1]]] - \
        rest_position(layout, right)[axis[convention.left[1]]]
    assert side * (1 if convention.left[0] == "+" else -1) > 0


def test_an_unknown_server_type_has_no_convention(sim, monkeypatch):
    server = sim()
    with pallux.connect(**server.settings()) as client:
        real = client.server
        monkeypatch.setattr(pallux.Client, "server",
                            property(lambda self: real._replace(app="Another Server")))
        assert client.convention is None


def test_without_the_modules_meter_the_rotation_sense_is_none(sim, monkeypatch):
    server = sim()
    with pallux.connect(**server.settings()) as client:
        monkeypatch.setattr(client._lib, "PalluxClient_GetRotationSense", None)
        assert client.rotation_sense_report is None
        assert client.rotation_sense is None


@pytest.mark.parametrize("code, sense", [(0, None), (1, "right-hand"), (2, "left-hand"),
                                         (7, None)])
def test_the_modules_report_is_read_as_it_is_laid_out(sim, monkeypatch, code, sense):
    """The report through a stand-in of the C function with its signature, until every
    module has one: the record's layout and the codes' meaning."""
    from pallux import _records
    prototype = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                 ctypes.POINTER(_records.RotationSenseReport))

    @prototype
    def report(handle, out):
        out.contents.sense = code
        out.contents.framesUsed = 12
        out.contents.residualRightMm = 0.25
        out.contents.residualLeftMm = 80.5
        return 0

    server = sim()
    with pallux.connect(**server.settings()) as client:
        monkeypatch.setattr(client._lib, "PalluxClient_GetRotationSense", report)
        assert client.rotation_sense_report == pallux.RotationSenseReport(sense, 12, 0.25, 80.5)
        assert client.rotation_sense == sense


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("app", ["halden", "ostra"])
@pytest.mark.parametrize("sense", ["right-hand", "left-hand"])
def test_the_rotation_sense_is_the_servers(sim, mode, app, sense):
    server = sim("--app", app, "--rate", "200", "--rotation-sense", sense, *MODES[mode])
    with pallux.connect(**server.settings()) as client:
        client.models()
        assert wait_until(lambda: client.rotation_sense is not None, timeout=10.0)
        report = client.rotation_sense_report
    assert report.sense == sense
    assert report.frames_used > 0
    # In millimetres for either server's units: a figure's bones are tens of them long.
    chosen, other = ((report.residual_right_mm, report.residual_left_mm)
                     if sense == "right-hand" else
                     (report.residual_left_mm, report.residual_right_mm))
    assert chosen < 1.0 < 20.0 < other
