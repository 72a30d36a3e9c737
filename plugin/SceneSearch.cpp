/*
 * Walks over the host's scene tree that keep no state between calls: two recurse downwards and
 * stop at the first match, one loops upwards through the parents.
 */
#include "plugin/SceneSearch.h"

#include "host/BipedExport.h"
#include "host/TransformController.h"

bool IsInSubtree(const ISceneNode* root, const ISceneNode* node) {
    if (!root) {
        return false;
    }
    // Only the address of node is compared and nothing is read through it, so it may point to a
    // node that has left the scene.
    if (root == node) {
        return true;
    }
    const int n = root->NumberOfChildren();
    for (int i = 0; i < n; ++i) {
        if (IsInSubtree(root->GetChild(i), node)) {
            return true;
        }
    }
    return false;
}

ISceneNode* FindSelectedNode(ISceneNode* node) {
    if (!node) {
        return nullptr;
    }
    if (node->IsSelected()) {
        return node;
    }
    const int n = node->NumberOfChildren();
    for (int i = 0; i < n; ++i) {
        if (ISceneNode* found = FindSelectedNode(node->GetChild(i))) {
            return found;
        }
    }
    return nullptr;
}

namespace ostra::plugin {

ISceneNode* FindBipedRoot(ISceneNode* node) {
    for (; node; node = node->GetParent()) {
        const ITransformController* controller = node->GetTransformController();
        if (controller && controller->ClassId() == kBipedRootControllerClass) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace ostra::plugin
