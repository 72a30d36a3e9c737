// The Select button: binds what the user selected in the scene to the chosen figure slot.
#include "plugin/CMAXPlugin.h"
#include "plugin/PanelTexts.h"
#include "plugin/SceneSearch.h"

using namespace ostra::plugin;

namespace {

// The figure messages have no owner window.
void Tell(const char* text, UINT icon) {
    MessageBoxA(nullptr, text, kPluginName, MB_OK | icon);
}

}  // namespace

// Builds the new skeleton completely before touching the slot, so a failed attach leaves the
// slot's earlier figure in place.
int CMAXPlugin::SelectBiped() {
    if (!Client) {
        Tell(kConnectFirst, MB_ICONWARNING);
        return 0;
    }
    ISceneNode* root = HostInterface ? HostInterface->GetSceneRoot() : nullptr;
    ISceneNode* bipedRoot = FindBipedRoot(FindSelectedNode(root));
    if (!bipedRoot) {
        Tell(kClickBipedFirst, MB_ICONWARNING);
        return 0;
    }
    const int slot = CurrentSlot();
    // CurrentSlot gives -1 without a panel or a selection, and rigid body entries start at
    // kFigureSlots; both fall outside the skeleton array.
    if (slot >= 0 && slot < kFigureSlots) {
        auto skeleton = std::make_unique<CSkeleton>();
        if (!skeleton->AttachBiped(SkeletonType, 0, bipedRoot)) {
            Tell(kBipedFailed, MB_ICONERROR);
            return 0;
        }
        // The slot owns its skeleton: the move destroys the one it held before.
        Skeletons[slot] = std::move(skeleton);
        SelectSlot(slot);
    }
    Tell(kBipedInitialized, 0);
    return 1;
}

int CMAXPlugin::SelectRigidBody() {
    if (!Client) {
        Tell(kConnectFirst, MB_ICONWARNING);
        return 0;
    }
    ISceneNode* node = FindSelectedNode(HostInterface ? HostInterface->GetSceneRoot() : nullptr);
    if (!node) {
        Tell(kClickRigidBodyFirst, MB_ICONWARNING);
        return 0;
    }
    // The list names the bipeds first, so entry kFigureSlots becomes body 0, while a biped entry
    // or -1 turns negative and fails the range check.
    const int slot = CurrentSlot() - kFigureSlots;
    if (slot >= 0 && slot < kFigureSlots) {
        auto body = std::make_unique<CRigidBody>();
        if (!body->AttachNode(RootIndex, node)) {
            Tell(kRigidBodyFailed, MB_ICONERROR);
            return 0;
        }
        RigidBodies[slot] = std::move(body);
        // SelectSlot takes the list's numbering, as OnCommand passes it, so the offset is added
        // back.
        SelectSlot(slot + kFigureSlots);
    }
    Tell(kRigidBodyInitialized, 0);
    return 1;
}
