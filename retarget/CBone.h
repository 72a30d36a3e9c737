// CBone: one bone of one Biped figure, owned by its CSkeleton. Every pointer in it is
// non-owning: the panel keeps the nodes valid by deleting figures whose Biped has gone.
#pragma once

#include "host/BipedExport.h"
#include "host/HostTime.h"
#include "host/Point3.h"
#include "host/Quat.h"
#include "host/SceneNode.h"
#include "retarget/BoneModel.h"

// A composed bone-node name holds at most this many characters.
namespace ostra::retarget {
constexpr int kMaxBoneNodeName = 99;
}  // namespace ostra::retarget

class CBone {
public:
    explicit CBone(int type);
    virtual ~CBone();
    CBone(const CBone&) = delete;
    CBone& operator=(const CBone&) = delete;

    // Links this bone's subtree (pre-order) from the bone table and binds each bone's Node:
    // the Pelvis to rootNode itself, every other bone to the node "<root name> <bone name>"
    // found below rootNode ignoring letter case. bones holds the skeleton's 21 bones by type.
    // 0 when a node is missing or a name would be longer than 99 characters.
    int BindNodes(CBone* const* bones, ISceneNode* rootNode);
    // Puts the subtree's reset rotations on the Biped at t, keyed. Host faults are ignored.
    void ResetSubtree(IBipedExport* biped, TimeTicks t);
    // At time 0: sets the subtree's calibration rotations (unkeyed) and measures each bone's
    // Length to its first child. 0 when a node is missing or the host faults.
    int Calibrate(IBipedExport* biped);
    // Applies one converted pose by the bone's mode; LastPosition takes P in every mode. Host
    // faults are ignored.
    void Apply(IBipedExport* biped, TimeTicks t, const Point3& P, const Quat& S, int keyFlag);
    // The Pelvis goes to P. A hand or foot goes to its parent's Length from where the Biped's
    // parent bone is now, towards P as seen from the parent's LastPosition; when P lies on the
    // parent's LastPosition there is no direction and the bone is not moved.
    void SetPosition(IBipedExport* biped, TimeTicks t, const Point3& P, int keyFlag);
    // Sets ComposeQuat(S, CalibRotation).
    void SetRotation(IBipedExport* biped, TimeTicks t, const Quat& S, int keyFlag);

    int Type;
    Point3 LastPosition;
    Quat ResetRotation;
    Quat CalibRotation;
    float Length;
    CBone* Parent;
    CBone* Children[5];
    int ChildCount;
    ISceneNode* Node;
};

// Depth-first, pre-order search from node (included) for the first node whose name equals
// name ignoring ASCII letter case. None for a null node or name.
ISceneNode* FindNodeByName(ISceneNode* node, const char* name);
