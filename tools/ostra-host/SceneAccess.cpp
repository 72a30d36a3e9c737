/*
 * Looks up the node a script names and treats the scene's root as unknown, so no command reaches
 * the root this way.
 */
#include "tools/ostra-host/SceneAccess.h"

#include "host/standin/Scene.h"

namespace ostra::hostapp {

ostra::standin::Node* NodeNamed(const std::string& name, std::string* error) {
    ostra::standin::Node* node = ostra::standin::TheScene().FindNode(name);
    if (node == nullptr || node == ostra::standin::TheScene().Root()) {
        *error = "unknown node \"" + name + "\"";
        return nullptr;
    }
    return node;
}

}  // namespace ostra::hostapp
