/*
 * Takes one bone from name lookup to per-frame driving. BindNodes links the subtree and finds its
 * nodes, ResetSubtree and Calibrate then recurse along those links, and Apply handles a single
 * bone per call. Calibrate leaves the CalibRotation and Length that later poses build on. Apply
 * leaves LastPosition for the bone's child, so a parent must be applied before its child if both
 * positions are to come from the same frame.
 */
#include "retarget/CBone.h"

#include <cmath>
#include <cstdio>

#include "retarget/PoseMath.h"

using namespace ostra::retarget;

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) {
            return false;
        }
    }
    // Equal only when both strings end together: "Foot" against "Foot1" stops with a terminator
    // against '1' and fails.
    return *a == *b;
}

bool IsCalibratedToReset(int type) {
    return type == BoneLFoot || type == BoneLToe0 || type == BoneRFoot || type == BoneRToe0;
}

}  // namespace

ISceneNode* FindNodeByName(ISceneNode* node, const char* name) {
    if (!node || !name) {
        return nullptr;
    }
    const char* own = node->GetName();
    if (SameIgnoringCase(own ? own : "", name)) {
        return node;
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        if (ISceneNode* r = FindNodeByName(node->GetChild(i), name)) {
            return r;
        }
    }
    return nullptr;
}

// A type outside 0 to 20 takes a default Quat rather than an entry beyond ResetRotations;
// BindNodes later refuses such a bone.
CBone::CBone(int type)
    : Type(type),
      LastPosition(0.0f, 0.0f, 0.0f),
      ResetRotation(type >= 0 && type < kBoneCount ? ResetRotations[type] : Quat()),
      CalibRotation(),
      Length(1.0f),
      Parent(nullptr),
      Children{},
      ChildCount(0),
      Node(nullptr) {}

CBone::~CBone() = default;

int CBone::BindNodes(CBone* const* bones, ISceneNode* rootNode) {
    if (!rootNode || Type < 0 || Type >= kBoneCount) {
        return 0;
    }
    const BoneInfo& info = kBoneTable[Type];
    Parent = info.parent >= 0 ? bones[info.parent] : nullptr;
    for (CBone*& c : Children) {
        c = nullptr;
    }
    for (int i = 0; i < info.childCount; ++i) {
        Children[i] = bones[info.children[i]];
    }

    const char* rootName = rootNode->GetName();
    if (!rootName) {
        rootName = "";
    }
    char name[kMaxBoneNodeName + 1];
    const int length = Type == BonePelvis
                           ? std::snprintf(name, sizeof name, "%s", rootName)
                           : std::snprintf(name, sizeof name, "%s %s", rootName, BoneName(Type));
    // snprintf answers the length the whole name needs, so 99 fits with its terminator while 100
    // is refused here instead of searching for a name cut short.
    if (length < 0 || length > kMaxBoneNodeName) {
        return 0;
    }
    Node = FindNodeByName(rootNode, name);
    if (!Node) {
        return 0;
    }
    // Set before the children bind, so that when one of them fails ResetSubtree can still reach
    // the bones already bound.
    ChildCount = info.childCount;
    for (int i = 0; i < ChildCount; ++i) {
        if (!Children[i] || !Children[i]->BindNodes(bones, rootNode)) {
            return 0;
        }
    }
    return 1;
}

void CBone::ResetSubtree(IBipedExport* biped, TimeTicks t) {
    if (!Node) {
        return;
    }
    try {
        biped->SetRotation(ResetRotation, t, Node, 1);
    } catch (...) {
        // A host fault on one bone must not stop the others from being reset.
    }
    for (int i = 0; i < ChildCount; ++i) {
        Children[i]->ResetSubtree(biped, t);
    }
}

int CBone::Calibrate(IBipedExport* biped) {
    if (!Node) {
        return 0;
    }
    CalibRotation = IsCalibratedToReset(Type) ? ResetRotation : CalibRotations[Type];
    try {
        biped->SetRotation(CalibRotation, 0, Node, 0);
        // Measured after this bone's rotation is set: nodes that differ by (3, 4, 0) give a Length
        // of 5. A bone without children keeps the constructor's 1.
        if (ChildCount > 0 && Children[0]->Node) {
            const Point3 d =
                biped->QueryPosition(0, Node) - biped->QueryPosition(0, Children[0]->Node);
            Length = d.Length();
        }
    } catch (...) {
        // A Biped that faults while being calibrated has no known bone lengths: the attach
        // fails rather than letting the fault leave the plug-in.
        return 0;
    }
    for (int i = 0; i < ChildCount; ++i) {
        if (!Children[i]->Calibrate(biped)) {
            return 0;
        }
    }
    return 1;
}

void CBone::Apply(IBipedExport* biped, TimeTicks t, const Point3& P, const Quat& S, int keyFlag) {
    if (!Node) {
        return;
    }
    try {
        switch (kBoneTable[Type].mode) {
            case ApplyMode::PositionAndRotation:
                SetPosition(biped, t, P, keyFlag);
                SetRotation(biped, t, S, keyFlag);
                break;
            case ApplyMode::RotationOnly:
                SetRotation(biped, t, S, keyFlag);
                break;
            case ApplyMode::NotApplied:
                break;
        }
    } catch (...) {
        // One faulting bone is skipped; the rest of the pose still applies.
    }
    // Stored after a host fault and for NotApplied bones too, because a child's SetPosition
    // subtracts it from the child's own P.
    LastPosition = P;
}

void CBone::SetPosition(IBipedExport* biped, TimeTicks t, const Point3& P, int keyFlag) {
    if (!Parent) {
        biped->SetPosition(P, t, Node, keyFlag);
        return;
    }
    // The stream gives only the direction; the distance is the Biped's own. With d = (0, 0, -20)
    // and a parent Length of 10, s is 20, k is 0.5, and the bone goes 10 below the parent's
    // present position.
    const Point3 d = P - Parent->LastPosition;
    const float sum = d.x * d.x + d.y * d.y + d.z * d.z;
    const float s = std::sqrt(sum);
    // The negated test also catches NaN, for which s > 0 is false; s <= 0 would let it through.
    if (!(s > 0.0f)) {
        // No direction to place the bone in (or a non-finite stream value): leave it.
        return;
    }
    const float k = Parent->Length / s;
    const Point3 q = biped->QueryPosition(t, Parent->Node);
    biped->SetPosition(q + Point3(d.x * k, d.y * k, d.z * k), t, Node, keyFlag);
}

void CBone::SetRotation(IBipedExport* biped, TimeTicks t, const Quat& S, int keyFlag) {
    // With S = (0, 0, 0, 1) the result is CalibRotation itself, so S acts relative to the
    // calibration pose.
    biped->SetRotation(ComposeQuat(S, CalibRotation), t, Node, keyFlag);
}
