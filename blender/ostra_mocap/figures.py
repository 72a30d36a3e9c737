"""Figures built from the server's model definitions: one armature per skeleton (bones named
as the server names its segments, from their parents and offsets), one empty per rigid
body, and a simple body mesh on each armature so that a render shows the figure."""

import bpy
from mathutils import Vector

from . import convert

_MIN_BONE = 0.01  # metres: Blender removes bones without length
_LIMB = 0.025  # half-width of a limb of the body mesh, metres


class Figure:
    """A built armature with what posing it needs: its bones parents first, with their rest
    matrices, and the segment id each follows."""

    def __init__(self, skeleton_id, obj, bones, ids):
        self.skeleton_id = skeleton_id
        self.object = obj
        self.bones = bones  # (name, rest matrix_local, parent index or -1)
        self.ids = ids  # segment id of each bone
        self.rest_rotations = [rest.to_3x3() for _, rest, _ in bones]


class Prop:
    def __init__(self, body_id, obj):
        self.body_id = body_id
        self.object = obj


def _order(segments):
    """Segments with their parent index, parents first; a segment whose parent is not in
    the skeleton is a root. Loops of parents cannot be ordered and raise ValueError."""
    by_id = {s.id: i for i, s in enumerate(segments)}
    parent = [by_id.get(s.second_id, -1) if s.second_id != s.id else -1 for s in segments]
    order, placed = [], {}
    while len(order) < len(segments):
        progress = False
        for i, s in enumerate(segments):
            if i in placed:
                continue
            if parent[i] < 0 or parent[i] in placed:
                placed[i] = len(order)
                order.append(i)
                progress = True
        if not progress:
            raise ValueError("segments whose parents never reach a root")
    return [(i, placed[parent[i]] if parent[i] >= 0 else -1) for i in order]


def build_skeleton(skeleton, scale, collection):
    """An armature for a SkeletonDef, at rest, in metres and z up."""
    segments = list(skeleton.rigid_bodies)
    order = _order(segments)
    heads = []
    for i, up in order:
        s = segments[i]
        offset = convert.position(s.x, s.y, s.z, scale)
        heads.append(offset if up < 0 else heads[up] + offset)
    children = {k: [] for k in range(len(order))}
    for k, (_, up) in enumerate(order):
        if up >= 0:
            children[up].append(k)

    data = bpy.data.armatures.new(skeleton.name)
    obj = bpy.data.objects.new(skeleton.name, data)
    collection.objects.link(obj)
    view_layer = bpy.context.view_layer
    view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    edit, names = [], []
    for k, (i, up) in enumerate(order):
        bone = data.edit_bones.new(segments[i].name)
        names.append(bone.name)  # Blender's own name where two segments share one
        bone.head = heads[k]
        tail = None
        for c in children[k]:  # towards the first child that lies apart from this bone
            if (heads[c] - heads[k]).length >= _MIN_BONE:
                tail = heads[c]
                break
        if tail is None:  # a tip: along the way from the parent, or up
            along = heads[k] - heads[up] if up >= 0 else Vector((0, 0, 1))
            if along.length < _MIN_BONE:
                along = Vector((0, 0, 1))
            tail = heads[k] + along.normalized() * max(0.5 * along.length, 0.05)
        bone.tail = tail
        bone.roll = 0.0
        if up >= 0:
            bone.parent = edit[up]
        edit.append(bone)
    bpy.ops.object.mode_set(mode="OBJECT")

    bones = []
    for k, (i, up) in enumerate(order):
        b = data.bones[names[k]]
        bones.append((b.name, b.matrix_local.copy(), up))
        obj.pose.bones[b.name].rotation_mode = "QUATERNION"
    _body_mesh(obj, collection)
    return Figure(skeleton.id, obj, bones, [segments[i].id for i, _ in order])


def _body_mesh(armature, collection):
    """A box around each bone, bound to it alone, so renders show the figure."""
    vertices, faces, groups = [], [], []
    for bone in armature.data.bones:
        head, tail = bone.head_local, bone.tail_local
        axis = (tail - head).normalized()
        side = axis.orthogonal().normalized() * _LIMB
        other = axis.cross(side).normalized() * _LIMB
        base = len(vertices)
        for end in (head, tail):
            for a, b in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
                vertices.append(end + side * a + other * b)
        faces += [(base + q[0], base + q[1], base + q[2], base + q[3]) for q in
                  ((0, 1, 2, 3), (7, 6, 5, 4), (0, 4, 5, 1), (1, 5, 6, 2), (2, 6, 7, 3),
                   (3, 7, 4, 0))]
        groups.append((bone.name, range(base, base + 8)))
    mesh = bpy.data.meshes.new(armature.name + " body")
    mesh.from_pydata(vertices, [], faces)
    body = bpy.data.objects.new(armature.name + " body", mesh)
    collection.objects.link(body)
    for name, indices in groups:
        body.vertex_groups.new(name=name).add(list(indices), 1.0, "REPLACE")
    body.parent = armature
    body.modifiers.new("Armature", "ARMATURE").object = armature


def build_prop(body, collection):
    """An empty for a RigidBodyDef, named as the server names it."""
    obj = bpy.data.objects.new(body.name or f"Rigid body {body.id}", None)
    obj.empty_display_type = "ARROWS"
    obj.empty_display_size = 0.1
    obj.rotation_mode = "QUATERNION"
    collection.objects.link(obj)
    return Prop(body.id, obj)


def build(models, scale, collection_name="Pallux"):
    """Figures and props for every skeleton and rigid body of the models, in a new
    collection of the scene. Returns (figures, props). On failure nothing built stays."""
    scene = bpy.context.scene
    if bpy.context.object is not None and bpy.context.object.mode != "OBJECT":
        bpy.ops.object.mode_set(mode="OBJECT")  # bones are made in the armature's edit mode
    collection = bpy.data.collections.new(collection_name)
    scene.collection.children.link(collection)
    figures, props = [], []
    try:
        for model in models:
            if hasattr(model, "rigid_bodies"):
                figures.append(build_skeleton(model, scale, collection))
            elif hasattr(model, "second_id"):
                props.append(build_prop(model, collection))
    except BaseException:
        remove(collection)
        raise
    return figures, props


def remove(collection):
    """Removes a collection built by build() with everything in it."""
    if bpy.context.object is not None and bpy.context.object.mode != "OBJECT":
        bpy.ops.object.mode_set(mode="OBJECT")
    for obj in list(collection.objects):
        data = obj.data
        bpy.data.objects.remove(obj)
        if data is not None and data.users == 0:
            if isinstance(data, bpy.types.Armature):
                bpy.data.armatures.remove(data)
            elif isinstance(data, bpy.types.Mesh):
                bpy.data.meshes.remove(data)
    bpy.data.collections.remove(collection)


def pose_figure(figure, segments_by_id, scale, sense):
    """Poses a figure from one frame's segments (id -> RigidBody). False when a segment of
    the figure is missing from the frame, which then leaves the pose as it was."""
    targets = []
    for rest_rotation, segment_id in zip(figure.rest_rotations, figure.ids):
        body = segments_by_id.get(segment_id)
        if body is None:
            return False
        targets.append(convert.world_matrix(body, scale, sense, rest_rotation))
    bases = convert.pose_bases(figure.bones, targets)
    pose = figure.object.pose.bones
    for (name, _, _), basis in zip(figure.bones, bases):
        pose[name].matrix_basis = basis
    return True


def pose_prop(prop, body, scale, sense):
    prop.object.matrix_world = convert.world_matrix(body, scale, sense)
