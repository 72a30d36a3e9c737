// ostra::standin::BipedRig: a Biped figure of the stand-in scene.
//
// Made from a root name, it has the root node (named as given, carrying the Biped root
// controller that hands out this IBipedExport) and a node "<root> <bone>" for each bone:
//
//   <root>                       (the figure's pelvis bone)
//   +- <root> Pelvis             (present as in a real rig; nothing binds it)
//   +- <root> Spine - Spine2 -+- Neck - Head
//   |                         +- L Clavicle - L UpperArm - L ForeArm - L Hand
//   |                         +- R Clavicle - R UpperArm - R ForeArm - R Hand
//   +- <root> L Thigh - L Calf - L Foot [- L Toe0]
//   +- <root> R Thigh - R Calf - R Foot [- R Toe0]
//
// Each bone has a rest offset from its parent, given in the parent's own frame; a bone lies
// along its local +x axis, towards its first child (the foot's x runs down from the ankle, its
// toe lying below and ahead of it). Rotations are world rotations under the host's left-hand
// rule (host/Matrix3.h). A bone's world position is its position track's value once the bone
// has been placed (the root always has one); before that it is its parent's position plus the
// rest offset turned by the parent's rotation. So bone lengths come out of the rig. The figure
// is made standing, facing -y, its left side towards +x, arms hanging; the root's own frame
// has x forward, y to the figure's left and z up.
#pragma once

#include <string>
#include <vector>

#include "host/BipedExport.h"
#include "host/HostExport.h"

namespace ostra::standin {

class Node;
class Scene;

struct BipedOptions {
    bool withToes = true;
    Point3 position = Point3(0.0f, 0.0f, 95.0f);  // of the root
    Node* parent = nullptr;                       // none: below the scene root
};

class OSTRA_HOST_API BipedRig : public IBipedExport {
public:
    ~BipedRig() override;
    BipedRig(const BipedRig&) = delete;
    BipedRig& operator=(const BipedRig&) = delete;

    Node* Root() const { return bones_.empty() ? nullptr : bones_[0].node; }
    // The node of a bone by its name without the root's ("L Hand"); "" names the root. None
    // for a bone the rig lacks.
    Node* BoneNode(const std::string& bone) const;
    // The rest offset of a bone from its parent, in the parent's frame.
    Point3 RestOffset(const std::string& bone) const;

    // ---- IBipedExport ----
    // Nodes of other figures or plain nodes: the query answers their world position, the
    // sets do nothing.
    //
    // Setting a hand's or foot's position turns its limb's upper and middle bones by the
    // two-bone solve of host/standin/LimbSolve.h (the end's own rotation stays as set), and the
    // end lies where the limb reaches. With the key flag, or in animate mode, the two turned
    // bones get rotation keys at that time as well, as the host's Biped records a placed limb.
    Point3 QueryPosition(TimeTicks t, ISceneNode* node) override;
    void SetPosition(const Point3& p, TimeTicks t, ISceneNode* node, int keyFlag) override;
    void SetRotation(const Quat& q, TimeTicks t, ISceneNode* node, int keyFlag) override;

    // Forward kinematics of bone i (an index into the rig's bones).
    Point3 BonePosition(int i, TimeTicks t) const;
    Quat BoneRotation(int i, TimeTicks t) const;

private:
    friend class Scene;

    struct Bone {
        const char* name;  // without the root's; "" for the root
        int parent;        // rig index, -1 for the root
        Point3 offset;
        Node* node;
        bool limbEnd;  // a hand or a foot: placed by a two-bone solve of its limb
    };

    BipedRig(Scene& scene, const std::string& rootName, const BipedOptions& options);
    Node* OwnBone(ISceneNode* node) const;
    bool KeyWanted(int keyFlag) const;

    Scene& scene_;
    std::vector<Bone> bones_;
};

}  // namespace ostra::standin
