// IBipedExport: what a Biped figure's root controller hands out for its bones.
#pragma once

#include <cstdint>

#include "host/ClassIdent.h"
#include "host/HostExport.h"
#include "host/HostTime.h"
#include "host/Point3.h"
#include "host/Quat.h"
#include "host/SceneNode.h"
#include "host/TransformController.h"

// The class identifier of a Biped's root controller.
constexpr ClassIdent kBipedRootControllerClass = {0x00009156, 0x00000000};
// The interface identifier under which that controller hands out IBipedExport.
constexpr uint32_t kBipedExportInterfaceId = 0x9165;

// Rotations set and queried here are world rotations under the host's left-hand rule
// (host/Matrix3.h), and each bone lies along its own local +x axis.
class OSTRA_HOST_API IBipedExport : public IControllerInterface {
public:
    ~IBipedExport() override;

    // The world position of the Biped bone node at time t.
    virtual Point3 QueryPosition(TimeTicks t, ISceneNode* node) = 0;
    // Place the bone node at world position p, or give it world rotation q, at time t. With
    // keyFlag 1 (or while animate mode is on) the value becomes a key at t. Either call may
    // raise a HostException (host/HostException.h).
    virtual void SetPosition(const Point3& p, TimeTicks t, ISceneNode* node, int keyFlag) = 0;
    virtual void SetRotation(const Quat& q, TimeTicks t, ISceneNode* node, int keyFlag) = 0;
};

// The Biped export interface of a node's transform controller, or none when the node has no
// controller or the controller has no such interface.
inline IBipedExport* GetBipedExport(const ISceneNode* node) {
    ITransformController* controller = node ? node->GetTransformController() : nullptr;
    if (!controller) {
        return nullptr;
    }
    // The identifier fixes the type: what a controller hands out for this id is an IBipedExport.
    return static_cast<IBipedExport*>(controller->GetInterface(kBipedExportInterfaceId));
}
