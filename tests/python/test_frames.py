"""Frames and model definitions through the package, for both transports and the server
types' skeleton layouts."""

import math

import pytest

import pallux

# Segments per skeleton, as the server types document their layouts.
LAYOUTS = {"halden": ("Halden", [], 21), "ostra": ("Ostra", [], 24),
           "ostra-toes": ("Ostra", ["--toes"], 26)}
MODES = {"multicast": [], "unicast": ["--unicast"]}


def distances(body):
    """Marker-to-body and marker-to-marker distances: the same in every frame of a rigid
    body, whatever the server's units and axes."""
    points = body.markers
    return ([math.dist(m, body.position) for m in points] +
            [math.dist(points[i], points[(i + 1) % len(points)]) for i in range(len(points))])


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("layout", LAYOUTS)
def test_models_and_frames_arrive_as_plain_objects(sim, mode, layout):
    app, flags, segments = LAYOUTS[layout]
    server = sim("--app", app.lower(), "--rigid-bodies", "2", "--rate", "200", *flags,
                 *MODES[mode])
    with pallux.connect(**server.settings()) as client:
        description = client.server
        assert description.connected
        assert description.app == app
        assert description.protocol_version[:2] == (2, 3)
        assert description.host_ip == "127.0.0.1"
        assert client.local_address == "127.0.0.1"

        models = client.models()
        bodies = [m for m in models if isinstance(m, pallux.RigidBodyDef)]
        skeletons = [m for m in models if isinstance(m, pallux.SkeletonDef)]
        sets = [m for m in models if isinstance(m, pallux.MarkerSetDef)]
        assert [b.name for b in bodies] == ["Prop1", "Prop2"]
        assert len(skeletons) == 1 and len(skeletons[0].rigid_bodies) == segments
        assert [s.name for s in sets] == ["Walker1", "Prop1", "Prop2"]
        assert len(sets[0].marker_names) == segments
        assert sets[1].marker_names == ("Prop1_1", "Prop1_2", "Prop1_3")

        frames = list(client.frames(timeout=2.0, count=40))
    assert len(frames) == 40
    numbers = [f.number for f in frames]
    assert numbers == sorted(numbers) and len(set(numbers)) == 40
    first = frames[0]
    assert [b.id for b in first.rigid_bodies] == [b.id for b in bodies]
    assert first.timecode.startswith("01:00:") and len(first.timecode) >= 13
    (skeleton,) = first.skeletons
    assert skeleton.id == skeletons[0].id
    assert [s.id for s in skeleton.segments] == [d.id for d in skeletons[0].rigid_bodies]
    labeled = {(m.x, m.y, m.z) for m in first.labeled_markers}
    assert len(first.labeled_markers) == segments + 2 * 3
    for frame in frames:
        body = frame.rigid_bodies[0]
        assert math.isclose(math.hypot(*body.orientation), 1.0, rel_tol=1e-3)
        assert len(body.markers) == 3
        for a, b in zip(distances(body), distances(first.rigid_bodies[0])):
            assert math.isclose(a, b, rel_tol=1e-3)
    assert all(m in labeled for m in first.rigid_bodies[0].markers)
    assert frames[-1].rigid_bodies[0].position != first.rigid_bodies[0].position


def test_frames_are_copies_that_outlive_the_stream(sim):
    server = sim("--rate", "200")
    with pallux.connect(**server.settings()) as client:
        kept = [client.get_frame(2.0) for _ in range(5)]
    # The client and its records are gone; the copies are not.
    assert all(isinstance(f.rigid_bodies[0].x, float) for f in kept)
    assert len({f.number for f in kept}) == 5


def test_requests_and_their_errors(sim):
    server = sim("--app", "ostra")
    with pallux.connect(**server.settings()) as client:
        assert client.request("AppName") == b"Ostra\0"
        with pytest.raises(pallux.PalluxError) as refused:
            client.request("NoSuchRequest", tries=3, timeout_ms=100)
        assert refused.value.code == 4
        assert "did not recognise" in str(refused.value)
