// ISceneNode: one node of the host's scene.
#pragma once

#include "host/HostExport.h"
#include "host/HostTime.h"
#include "host/Matrix3.h"

class ITransformController;

class OSTRA_HOST_API ISceneNode {
public:
    virtual ~ISceneNode();

    // The node's name; never null.
    virtual const char* GetName() const = 0;

    virtual int NumberOfChildren() const = 0;
    // Child i (0 to NumberOfChildren() - 1), or none for any other index.
    virtual ISceneNode* GetChild(int i) const = 0;
    // The parent, or none above the scene root (and for a node deleted from the scene).
    virtual ISceneNode* GetParent() const = 0;

    // Nonzero when the node is selected.
    virtual int IsSelected() const = 0;

    // The node's transform controller, or none.
    virtual ITransformController* GetTransformController() const = 0;

    // The node's world transform at time t. When valid is given, it receives the range
    // around t over which the transform stays the same (the host may answer just t).
    virtual Matrix3 GetNodeTransform(TimeTicks t, TimeRange* valid = nullptr) const = 0;
    // Sets the node's world transform at time t (a key while animate mode is on).
    virtual void SetNodeTransform(TimeTicks t, const Matrix3& tm) = 0;
};
