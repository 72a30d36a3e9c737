// ITransformController: the controller that animates a scene node's transform.
#pragma once

#include <cstdint>

#include "host/ClassIdent.h"
#include "host/HostExport.h"

// Base of the interfaces that a controller hands out by identifier.
class OSTRA_HOST_API IControllerInterface {
public:
    virtual ~IControllerInterface();
};

class OSTRA_HOST_API ITransformController {
public:
    virtual ~ITransformController();

    // Identifies the kind of controller (a Biped's root controller, for instance).
    virtual ClassIdent ClassId() const = 0;
    // The interface registered for id, or none. Which interface type an id names is fixed
    // by the id (see host/BipedExport.h).
    virtual IControllerInterface* GetInterface(uint32_t id) = 0;
};
