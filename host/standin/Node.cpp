/*
 * Reads, writes and lists the animated pose of a scene node. A node without a rig keeps its world
 * matrix in a single track; a node with a rig writes to separate position and rotation tracks but
 * reads its pose back through the rig. Writes take the animate mode and the time epoch from the
 * scene, and these decide whether the track stores a key, a static value or a held one.
 */
#include "host/standin/Node.h"

#include <cstring>

#include "host/HostException.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Scene.h"

namespace ostra::standin {

namespace {

void Put(KeyEntry& e, const Point3& p) {
    e.valueCount = 3;
    e.value[0] = p.x, e.value[1] = p.y, e.value[2] = p.z;
}

void Put(KeyEntry& e, const Quat& q) {
    e.valueCount = 4;
    e.value[0] = q.x, e.value[1] = q.y, e.value[2] = q.z, e.value[3] = q.w;
}

void Put(KeyEntry& e, const Matrix3& m) {
    e.valueCount = 12;
    for (int i = 0; i < 4; ++i) {
        // Row i starts at slot i * 3, so row 3 fills slots 9 to 11.
        for (int j = 0; j < 3; ++j) {
            e.value[i * 3 + j] = m.m[i][j];
        }
    }
}

template <class T>
void List(std::vector<KeyEntry>& out, const char* name, const Track<T>& track, const char* wanted) {
    if (wanted && std::strcmp(wanted, name) != 0) {
        return;
    }
    for (const auto& k : track.Keys()) {
        KeyEntry e{};
        // The entry keeps this pointer, not a copy of the text; Keys passes string literals, which
        // outlive the returned list.
        e.track = name;
        e.time = k.time;
        Put(e, k.value);
        out.push_back(e);
    }
}

}  // namespace

Node::Node(Scene& scene, const std::string& name) : scene_(scene), name_(name) {}

Node::~Node() = default;

Node* Node::Child(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) {
        return nullptr;
    }
    return children_[static_cast<size_t>(i)];
}

bool Node::InScene() const {
    // Climbs to the topmost ancestor instead of reading deleted_, because deleting a node flags
    // that node alone: its descendants are out of the scene too, with their own flag still false.
    const Node* n = this;
    while (n->parent_) {
        n = n->parent_;
    }
    return n == scene_.Root();
}

Matrix3 Node::GetNodeTransform(TimeTicks t, TimeRange* valid) const {
    if (valid) {
        *valid = TimeRange{t, t};
    }
    if (!rig_) {
        return transform_.Get(t, scene_.TimeEpoch());
    }
    Matrix3 tm;
    tm.SetRotate(rig_->BoneRotation(bone_, t));
    tm.SetTranslate(rig_->BonePosition(bone_, t));
    return tm;
}

void Node::SetNodeTransform(TimeTicks t, const Matrix3& tm) {
    if (this == scene_.Root()) {
        return;
    }
    const bool key = scene_.AnimateModeOn();
    if (!rig_) {
        transform_.Set(t, tm, key, scene_.TimeEpoch());
        return;
    }
    position_.Set(t, tm.GetTranslate(), key, scene_.TimeEpoch());
    // The matrix's scale is lost here, since only a unit quaternion is stored.
    rotation_.Set(t, QuatFromMatrix(tm), key, scene_.TimeEpoch());
}

Point3 Node::WorldPosition(TimeTicks t) const {
    return rig_ ? rig_->BonePosition(bone_, t) : GetNodeTransform(t).GetTranslate();
}

Quat Node::WorldRotation(TimeTicks t) const {
    return rig_ ? rig_->BoneRotation(bone_, t) : QuatFromMatrix(GetNodeTransform(t));
}

std::vector<KeyEntry> Node::Keys(const char* track) const {
    std::vector<KeyEntry> out;
    if (rig_) {
        List(out, "position", position_, track);
        List(out, "rotation", rotation_, track);
    } else {
        List(out, "transform", transform_, track);
    }
    return out;
}

void Node::MaybeRaise(const char* what) {
    if (raiseOnSets_ == 0) {
        return;
    }
    // A negative count is never lowered, so it raises on every call; a count of 2 raises twice and
    // then lets calls through.
    if (raiseOnSets_ > 0) {
        --raiseOnSets_;
    }
    throw HostException(std::string(what) + " failed on " + name_);
}

}  // namespace ostra::standin
