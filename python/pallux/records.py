"""What the client hands out: plain, immutable Python objects, copied out of the module's
records, so they stay valid for as long as they are kept."""

from typing import NamedTuple, Tuple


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


class Skeleton(NamedTuple):
    id: int
    segments: Tuple[RigidBody, ...]


class LabeledMarker(NamedTuple):
    id: int
    x: float
    y: float
    z: float


class Frame(NamedTuple):
    """One frame of the stream. timecode is the text "HH:MM:SS:FF.S"."""
    number: int
    timecode: str
    rigid_bodies: Tuple[RigidBody, ...]
    skeletons: Tuple[Skeleton, ...]
    labeled_markers: Tuple[LabeledMarker, ...]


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
