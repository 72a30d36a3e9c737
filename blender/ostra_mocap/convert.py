"""From a capture server's frame to Blender's: units, axes and the sense of rotations.

Halden keeps metres and Ostra millimetres, both with y up; Blender has metres and z up. The
axes turn a quarter turn about x, (x, y, z) -> (x, -z, y), a rotation and not a mirror, so a
figure faces in Blender as it faces on the server. Rotations turn a segment from its rest
pose into the world by the right-hand rule; a left-hand server's quaternions turn the other
way and are conjugated first.
"""

import math

from mathutils import Quaternion, Vector

METRES_PER_UNIT = {"halden": 1.0, "ostra": 0.001}

# Server axes to Blender's: +90 degrees about x.
_AXES = Quaternion((math.cos(math.pi / 4), math.sin(math.pi / 4), 0.0, 0.0))
_AXES_BACK = _AXES.conjugated()


def server_kind(app_name):
    """"halden" or "ostra" from the server's name, or None when it is neither."""
    name = (app_name or "").strip().lower()
    return name if name in METRES_PER_UNIT else None


def position(x, y, z, scale):
    """A server position as a Blender Vector in metres."""
    return Vector((x * scale, -z * scale, y * scale))


def rotation(qx, qy, qz, qw, sense):
    """A server quaternion as a Blender Quaternion turning the segment into the world.
    sense is "right-hand" or "left-hand"."""
    q = Quaternion((qw, qx, qy, qz))
    if q.magnitude > 0:
        q.normalize()
    if sense == "left-hand":
        q.conjugate()
    return _AXES @ q @ _AXES_BACK


def world_matrix(body, scale, sense, rest_rotation=None):
    """The 4x4 world matrix of a streamed body: its rotation after its rest orientation
    (rest_rotation, a 3x3 Matrix), at its position."""
    turn = rotation(body.qx, body.qy, body.qz, body.qw, sense).to_matrix()
    if rest_rotation is not None:
        turn = turn @ rest_rotation
    m = turn.to_4x4()
    m.translation = position(body.x, body.y, body.z, scale)
    return m


def pose_bases(bones, targets):
    """matrix_basis of each bone that puts it at its target (armature space), parents first.

    bones: (name, rest matrix_local, parent index or -1) in an order where parents come
    first; targets: the armature-space matrices wanted. Blender poses a bone as
    parent_pose @ (parent_rest^-1 @ rest) @ basis.
    """
    bases = []
    for (_, rest, parent), target in zip(bones, targets):
        if parent < 0:
            bases.append(rest.inverted() @ target)
        else:
            local_rest = bones[parent][1].inverted() @ rest
            bases.append(local_rest.inverted() @ targets[parent].inverted() @ target)
    return bases


def keep_hemisphere(q, previous):
    """q or -q, whichever lies nearer previous, so interpolated keys take the short way."""
    if previous is not None and q.dot(previous) < 0:
        return -q
    return q
