// Searches of the host's scene tree that the panel uses to find what the user selected and to
// tell whether a figure's node is still in the scene. All depth first, children in index order.
#pragma once

#include "host/SceneNode.h"

// Whether node lies in root's subtree (root included). False for a null root.
bool IsInSubtree(const ISceneNode* root, const ISceneNode* node);

// The first selected node of node's subtree (node included), or null.
ISceneNode* FindSelectedNode(ISceneNode* node);

// The Biped root above node (node included): the first node, walking up through the parents,
// whose transform controller is a Biped's root controller. Null when there is none.
namespace ostra::plugin {
ISceneNode* FindBipedRoot(ISceneNode* node);
}  // namespace ostra::plugin
