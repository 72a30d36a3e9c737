/*
 * Builds a standing figure from a bone table and poses it through position and rotation tracks
 * kept on its scene nodes. The constructor makes one node per bone and ties it to the rig by
 * index; the root's controller then hands out the rig as the export interface. Queries walk up the
 * parents until they meet a bone with a position of its own, while rotations are read directly,
 * being world rotations. Placing a hand or foot also rewrites the rotations of the two bones above
 * it. Key or no key is decided in one place, from the caller's flag and the scene's animate mode.
 */
#include "host/standin/BipedRig.h"

#include "host/standin/LimbSolve.h"
#include "host/standin/Node.h"
#include "host/standin/RotationMath.h"
#include "host/standin/Scene.h"

namespace ostra::standin {

namespace {

// Class identifiers of the stand-in's other controllers.
constexpr ClassIdent kBipedBoneControllerClass = {0x51A2D002, 0x00000000};

// Sine and cosine of 45 degrees, so (0, 0, kHalf, kHalf) is a quarter turn about z.
constexpr float kHalf = 0.707106781f;
// Creation rotations, in the host's left-hand rule, with the local axes each gives in the
// scene (x along the bone):
constexpr Quat kRoot(0.0f, 0.0f, kHalf, kHalf);       // x forward (-y), y left (+x), z up
constexpr Quat kUp(kHalf, 0.0f, kHalf, 0.0f);         // x up, y forward, z left
constexpr Quat kLeft;                                 // x left, y back, z up
constexpr Quat kRight(0.0f, 1.0f, 0.0f, 0.0f);        // x right, y back, z down
constexpr Quat kArmDown(0.0f, -kHalf, 0.0f, kHalf);   // x down, y back, z left
constexpr Quat kLegDown(kHalf, 0.0f, -kHalf, 0.0f);   // x down, y forward, z right
constexpr Quat kToeForward(-0.5f, 0.5f, 0.5f, 0.5f);  // x forward, y up, z right

struct BoneTemplate {
    const char* name;
    const char* parent;
    Point3 offset;  // in the parent's frame
    // In world terms, unlike the offset: a child does not inherit its parent's turn.
    Quat rotation;
    bool toe;
};

// In hierarchy order; a parent comes before its children. Standing, the hips are 91 cm and
// the ankles 9 cm above the root's floor, the toe joints 2 cm.
constexpr BoneTemplate kBones[] = {
    {"", nullptr, Point3(), kRoot, false},
    {"Pelvis", "", Point3(), kRoot, false},
    {"Spine", "", Point3(0.0f, 0.0f, 8.0f), kUp, false},
    {"Spine2", "Spine", Point3(14.0f, 0.0f, 0.0f), kUp, false},
    {"Neck", "Spine2", Point3(16.0f, 0.0f, 0.0f), kUp, false},
    {"Head", "Neck", Point3(8.0f, 0.0f, 0.0f), kUp, false},
    {"L Clavicle", "Spine2", Point3(14.0f, 0.0f, 3.0f), kLeft, false},
    {"L UpperArm", "L Clavicle", Point3(15.0f, 0.0f, 0.0f), kArmDown, false},
    {"L ForeArm", "L UpperArm", Point3(28.0f, 0.0f, 0.0f), kArmDown, false},
    {"L Hand", "L ForeArm", Point3(25.0f, 0.0f, 0.0f), kArmDown, false},
    {"R Clavicle", "Spine2", Point3(14.0f, 0.0f, -3.0f), kRight, false},
    {"R UpperArm", "R Clavicle", Point3(15.0f, 0.0f, 0.0f), kArmDown, false},
    {"R ForeArm", "R UpperArm", Point3(28.0f, 0.0f, 0.0f), kArmDown, false},
    {"R Hand", "R ForeArm", Point3(25.0f, 0.0f, 0.0f), kArmDown, false},
    {"L Thigh", "", Point3(0.0f, 9.0f, -4.0f), kLegDown, false},
    {"L Calf", "L Thigh", Point3(42.0f, 0.0f, 0.0f), kLegDown, false},
    {"L Foot", "L Calf", Point3(40.0f, 0.0f, 0.0f), kLegDown, false},
    {"L Toe0", "L Foot", Point3(7.0f, 12.0f, 0.0f), kToeForward, true},
    {"R Thigh", "", Point3(0.0f, -9.0f, -4.0f), kLegDown, false},
    {"R Calf", "R Thigh", Point3(42.0f, 0.0f, 0.0f), kLegDown, false},
    {"R Foot", "R Calf", Point3(40.0f, 0.0f, 0.0f), kLegDown, false},
    {"R Toe0", "R Foot", Point3(7.0f, 12.0f, 0.0f), kToeForward, true},
};

class BipedRootController : public ITransformController {
public:
    // Keeps a reference, so the rig must outlive the controller.
    explicit BipedRootController(BipedRig& rig) : rig_(rig) {}
    ClassIdent ClassId() const override { return kBipedRootControllerClass; }
    IControllerInterface* GetInterface(uint32_t id) override {
        // Answers the rig itself, not a copy; whoever asks does not own it.
        return id == kBipedExportInterfaceId ? &rig_ : nullptr;
    }

private:
    BipedRig& rig_;
};

class BipedBoneController : public ITransformController {
public:
    ClassIdent ClassId() const override { return kBipedBoneControllerClass; }
    IControllerInterface* GetInterface(uint32_t) override { return nullptr; }
};

}  // namespace

BipedRig::BipedRig(Scene& scene, const std::string& rootName, const BipedOptions& options)
    : scene_(scene) {
    for (const BoneTemplate& tmpl : kBones) {
        // Toes have no children in the table, so leaving them out orphans nothing.
        if (tmpl.toe && !options.withToes) {
            continue;
        }
        int parent = -1;
        for (size_t i = 0; tmpl.parent && i < bones_.size(); ++i) {
            if (std::string(bones_[i].name) == tmpl.parent) {
                parent = static_cast<int>(i);
            }
        }
        // A parent name not found among the bones made so far also leaves -1, so a table entry
        // placed before its parent would be built as a second root.
        const bool root = parent < 0;
        Node* node = root ? scene_.CreateNode(rootName, options.parent, false)
                          : scene_.CreateNode(rootName + " " + tmpl.name,
                                              bones_[static_cast<size_t>(parent)].node, false);
        node->rig_ = this;
        // Taken before the push_back below, so it equals the bone's index in bones_ and not its
        // row in the table: without toes, R Thigh is 17 instead of 18.
        node->bone_ = static_cast<int>(bones_.size());
        node->rotation_ = Track<Quat>(tmpl.rotation);
        if (root) {
            // Only the root starts with a position; the others follow their parents until they are
            // placed.
            node->position_ = Track<Point3>(options.position);
            node->controller_.reset(new BipedRootController(*this));
        } else {
            node->controller_.reset(new BipedBoneController());
        }
        // Copied to a string so that == compares the text and not the pointers.
        const std::string name = tmpl.name;
        const bool limbEnd =
            name == "L Hand" || name == "R Hand" || name == "L Foot" || name == "R Foot";
        bones_.push_back(Bone{tmpl.name, parent, tmpl.offset, node, limbEnd});
    }
}

// The nodes are held by plain pointers and are not freed here.
BipedRig::~BipedRig() = default;

Node* BipedRig::BoneNode(const std::string& bone) const {
    for (const Bone& b : bones_) {
        if (bone == b.name) {
            return b.node;
        }
    }
    return nullptr;
}

// An unknown bone reads as (0, 0, 0), as the root and Pelvis do, so the result cannot tell whether
// a bone exists.
Point3 BipedRig::RestOffset(const std::string& bone) const {
    for (const Bone& b : bones_) {
        if (bone == b.name) {
            return b.offset;
        }
    }
    return Point3();
}

// Matches by address and returns the rig's own Node pointer, which saves the callers a downcast.
// Null for a node of another figure.
Node* BipedRig::OwnBone(ISceneNode* node) const {
    for (const Bone& b : bones_) {
        if (b.node == node) {
            return b.node;
        }
    }
    return nullptr;
}

bool BipedRig::KeyWanted(int keyFlag) const {
    return keyFlag != 0 || scene_.AnimateModeOn();
}

// With the root at its default (0, 0, 95), L Thigh's offset (0, 9, -4) turns to (9, 0, -4) and
// gives (9, 0, 91); L Calf lies 42 lower at z 49, and L Foot 40 lower still at z 9.
Point3 BipedRig::BonePosition(int i, TimeTicks t) const {
    if (i < 0 || i >= static_cast<int>(bones_.size())) {
        return Point3();
    }
    const Bone& b = bones_[static_cast<size_t>(i)];
    // A placed bone stops following its parent. The root is caught here too, which ends the
    // recursion.
    if (b.node->position_.HasValue() || b.parent < 0) {
        return b.node->position_.Get(t, scene_.TimeEpoch());
    }
    return BonePosition(b.parent, t) + RotateVector(BoneRotation(b.parent, t), b.offset);
}

Quat BipedRig::BoneRotation(int i, TimeTicks t) const {
    if (i < 0 || i >= static_cast<int>(bones_.size())) {
        return Quat();
    }
    return bones_[static_cast<size_t>(i)].node->rotation_.Get(t, scene_.TimeEpoch());
}

Point3 BipedRig::QueryPosition(TimeTicks t, ISceneNode* node) {
    if (Node* bone = OwnBone(node)) {
        return BonePosition(bone->bone_, t);
    }
    return node ? node->GetNodeTransform(t).GetTranslate() : Point3();
}

void BipedRig::SetPosition(const Point3& p, TimeTicks t, ISceneNode* node, int keyFlag) {
    Node* bone = OwnBone(node);
    if (!bone) {
        return;
    }
    // Comes before any track is written, so a fault raised here leaves the pose as it was.
    bone->MaybeRaise("set position");
    const bool key = KeyWanted(keyFlag);
    const int i = bone->bone_;
    if (!bones_[static_cast<size_t>(i)].limbEnd) {
        // Stored as given: no other bone is turned to meet it, and its distance from the parent
        // may change.
        bone->position_.Set(t, p, key, scene_.TimeEpoch());
        return;
    }
    const Bone& end = bones_[static_cast<size_t>(i)];
    // For L Hand, middle is L ForeArm and upper is L UpperArm. Both lookups rely on a limb end
    // having two bones above it in the table.
    const Bone& middle = bones_[static_cast<size_t>(end.parent)];
    const Bone& upper = bones_[static_cast<size_t>(middle.parent)];
    // All inputs are read before the tracks below change, since the solve starts from the upper
    // bone's present rotation. The lengths are the rest offsets, 28 and 25 for an arm, so a target
    // 60 from the shoulder puts the hand 53 along the line to it.
    const LimbPose solved =
        SolveLimb(BonePosition(middle.parent, t), BoneRotation(middle.parent, t),
                  middle.offset.Length(), end.offset.Length(), p);
    upper.node->rotation_.Set(t, solved.upper, key, scene_.TimeEpoch());
    middle.node->rotation_.Set(t, solved.middle, key, scene_.TimeEpoch());
    // Stores the point reached, not the one asked for, so that a later query agrees with the
    // turned bones.
    bone->position_.Set(t, solved.end, key, scene_.TimeEpoch());
}

void BipedRig::SetRotation(const Quat& q, TimeTicks t, ISceneNode* node, int keyFlag) {
    Node* bone = OwnBone(node);
    if (!bone) {
        return;
    }
    bone->MaybeRaise("set rotation");
    // Children keep their own world rotations, but those not yet placed move, as their offsets
    // turn with this bone.
    bone->rotation_.Set(t, q, KeyWanted(keyFlag), scene_.TimeEpoch());
}

}  // namespace ostra::standin
