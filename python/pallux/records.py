"""What the client hands out: plain Python objects that stay valid for as long as they are
kept. Frames are decoded lazily from one packed copy of the module's frame (see _packed.py):
a part of a frame costs something only once it is read."""

from typing import NamedTuple, Optional, Tuple


class RigidBody(NamedTuple):
    """A free rigid body or a skeleton segment: position, orientation (vector part first,
    scalar last) and the positions of its markers."""
    id: int
    x: float
    y: float
    z: float
    qx: float
    qy: float
    qz: float
    qw: float
    markers: Tuple[Tuple[float, float, float], ...] = ()

    @property
    def position(self):
        return (self.x, self.y, self.z)

    @property
    def orientation(self):
        return (self.qx, self.qy, self.qz, self.qw)


class LabeledMarker(NamedTuple):
    id: int
    x: float
    y: float
    z: float


class ServerDescription(NamedTuple):
    """What the client knows of the server; connected tells whether it has answered."""
    connected: bool
    host_name: str
    host_ip: str
    app: str
    app_version: Tuple[int, int, int, int]
    protocol_version: Tuple[int, int, int, int]


class MarkerSetDef(NamedTuple):
    name: str
    marker_names: Tuple[str, ...]


class RigidBodyDef(NamedTuple):
    """A rigid body's or a skeleton segment's definition, as the server sent it: second_id
    and x, y, z are the server's (for segments: the parent's id and the offset from it)."""
    name: str
    id: int
    second_id: int
    x: float
    y: float
    z: float


class SkeletonDef(NamedTuple):
    name: str
    id: int
    rigid_bodies: Tuple[RigidBodyDef, ...]


class Segment(NamedTuple):
    """One segment of a skeleton's layout: its name and id, its parent's id and name (None
    for a root, or where the definitions do not form a hierarchy) and its offset from the
    parent's origin (from the skeleton's origin for a root), in the server's units and axes."""
    name: str
    id: int
    parent_id: Optional[int]
    parent: Optional[str]
    offset: Tuple[float, float, float]


class SkeletonLayout(NamedTuple):
    """A skeleton as the model definitions lay it out: its segments in the server's order,
    parents before or after their children as the server sends them."""
    name: str
    id: int
    segments: Tuple[Segment, ...]

    def segment(self, name):
        """The Segment of this name, or None."""
        for s in self.segments:
            if s.name == name:
                return s
        return None

    def children(self, name):
        """The segments whose parent is the segment of this name (None: the roots)."""
        return tuple(s for s in self.segments if s.parent == name)

    @classmethod
    def from_definition(cls, definition):
        """The layout of a SkeletonDef. A segment's parent is the segment of the same skeleton
        whose id its second id names; when those links do not form a tree (a segment its own
        ancestor), no segment has a parent: the definitions do not tell."""
        bodies = definition.rigid_bodies
        by_id = {b.id: b for b in bodies}
        parent = {b.id: (b.second_id if b.second_id in by_id and b.second_id != b.id else None)
                  for b in bodies}
        if len(by_id) != len(bodies) or _has_cycle(parent):
            parent = dict.fromkeys(parent)
        return cls(definition.name, definition.id, tuple(
            Segment(b.name, b.id, parent[b.id],
                    by_id[parent[b.id]].name if parent[b.id] is not None else None,
                    (b.x, b.y, b.z)) for b in bodies))


def _has_cycle(parent):
    for start in parent:
        seen = set()
        at = start
        while at is not None:
            if at in seen:
                return True
            seen.add(at)
            at = parent.get(at)
    return False


class ServerConvention(NamedTuple):
    """How a server type's stream is laid out: the unit of its positions (metres_per_unit
    converts them to metres), its up axis, and the axes its skeletons' rest pose faces and
    holds its left side towards."""
    app: str
    units: str
    metres_per_unit: float
    up: str
    faces: str
    left: str


# The two server types the module knows, as its retargeting converts them: positions in
# millimetres from Ostra and in metres from Halden, whose x and z axes point the other way.
CONVENTIONS = {
    "Ostra": ServerConvention("Ostra", "millimetres", 0.001, "+y", "+z", "+x"),
    "Halden": ServerConvention("Halden", "metres", 1.0, "+y", "-z", "-x"),
}


class RotationSenseReport(NamedTuple):
    """What the module measured of the server's rotations: sense "right-hand", "left-hand" or
    None (not known yet), the frames the measurement used, and how far (mm) positions lie
    from what each sense predicts from the rotations and the definitions' offsets."""
    sense: Optional[str]
    frames_used: int
    residual_right_mm: float
    residual_left_mm: float


# Frames and their skeletons decode lazily; they are defined with their decoder.
from . import _packed  # noqa: E402  (after the records it builds on)

Frame, Skeleton = _packed.Frame, _packed.Skeleton
