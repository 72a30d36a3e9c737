/*
 * Looks up a script's node name in the scene and reports the root as unknown, so commands cannot
 * act on it.
 */
#include "tools/ostra-host/SceneAccess.h"

#include "host/standin/Scene.h"

namespace ostrahost {

standin::Node* NodeNamed(const std::string& name, std::string* error) {
    standin::Node* node = standin::TheScene().FindNode(name);
    if (node == nullptr || node == standin::TheScene().Root()) {
        *error = "unknown node \"" + name + "\"";
        return nullptr;
    }
    return node;
}

}  // namespace ostrahost
