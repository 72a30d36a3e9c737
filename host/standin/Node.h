// ostra::standin::Node: a node of the stand-in scene. A plain node has one "transform" track
// holding its world transform (it does not follow its parent). A Biped bone node has a "position"
// and a "rotation" track, both world values; its position follows its parent bone by forward
// kinematics until the bone is placed (see BipedRig.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/HostExport.h"
#include "host/SceneNode.h"
#include "host/TransformController.h"
#include "host/standin/Track.h"

namespace ostra::standin {

class BipedRig;
class Scene;

// One key of a node, as `ostra-host keys` lists it.
struct KeyEntry {
    const char* track;  // "position" or "rotation" (Biped bones), "transform" (plain nodes)
    TimeTicks time;
    int valueCount;  // 3 (x, y, z), 4 (x, y, z, w) or 12 (rows 0 to 3)
    float value[12];
};

class OSTRA_HOST_API Node : public ISceneNode {
public:
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- ISceneNode ----
    const char* GetName() const override { return name_.c_str(); }
    int NumberOfChildren() const override { return static_cast<int>(children_.size()); }
    ISceneNode* GetChild(int i) const override { return Child(i); }
    ISceneNode* GetParent() const override { return parent_; }
    int IsSelected() const override { return selected_ ? 1 : 0; }
    ITransformController* GetTransformController() const override { return controller_.get(); }
    Matrix3 GetNodeTransform(TimeTicks t, TimeRange* valid = nullptr) const override;
    // On a Biped bone this sets its position and rotation, as the Biped interface would with
    // key flag 0.
    void SetNodeTransform(TimeTicks t, const Matrix3& tm) override;

    // ---- The stand-in's own ----
    Scene& OwnerScene() const { return scene_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    Node* Parent() const { return parent_; }
    Node* Child(int i) const;
    void Select(bool on) { selected_ = on; }
    // True once the node was deleted from the scene (it stays alive until the scene goes).
    bool IsDeleted() const { return deleted_; }
    // True while the node hangs below the scene root.
    bool InScene() const;

    // The Biped the node belongs to, or none for a plain node.
    BipedRig* Biped() const { return rig_; }
    int BoneIndex() const { return bone_; }

    // The world pose at time t (the translation and rotation of GetNodeTransform).
    Point3 WorldPosition(TimeTicks t) const;
    Quat WorldRotation(TimeTicks t) const;

    // Every key, track by track ("position" before "rotation"), each track in time order; only
    // one track's keys when track is given.
    std::vector<KeyEntry> Keys(const char* track = nullptr) const;

    // Makes the next count Biped set calls on this node raise HostException (-1: every call;
    // 0: none).
    void RaiseOnBipedSets(int count) { raiseOnSets_ = count; }

private:
    friend class Scene;
    friend class BipedRig;

    Node(Scene& scene, const std::string& name);

    // Throws when a raise is armed; consumes one.
    void MaybeRaise(const char* what);

    Scene& scene_;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool selected_ = false;
    bool deleted_ = false;
    std::unique_ptr<ITransformController> controller_;
    BipedRig* rig_ = nullptr;
    int bone_ = -1;
    int raiseOnSets_ = 0;
    Track<Matrix3> transform_{Matrix3()};
    Track<Point3> position_{Point3(), false};
    Track<Quat> rotation_{Quat()};
};

}  // namespace ostra::standin
