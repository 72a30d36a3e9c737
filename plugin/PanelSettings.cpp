// The panel's value handlers: the refresh rate, the settings of the figure in the chosen slot,
// the slot chooser and the pruning of figures whose node has left the scene.
#include "plugin/CMAXPlugin.h"
#include "plugin/SceneSearch.h"

using namespace ostra::plugin;

namespace {

// Carries values between the panel's controls and the figure in the chosen slot. The figure
// setters do nothing until bPanelReady is set; then they prune, look up the current slot and write
// to whichever figure it holds, so a value for an empty slot is dropped. SelectSlot goes the other
// way and loads a figure's values into the controls. Pruning has to come before the lookup,
// because it destroys figures and SlotFigure hands out raw pointers to them. Scales are
// percentages on the panel and factors in the figures: 150 here becomes 1.5.
float PercentToScale(int percent) {
    return static_cast<float>(percent) * 0.01f;
}

}  // namespace

void CMAXPlugin::SetRefreshRate(int fps) {
    if (!bPanelReady || fps <= 0) {
        return;
    }
    RefreshRate = fps;
    // The old timer goes first in either case, so with the Connect button up no timer is left
    // running and the new rate is merely remembered.
    KillTimer(PanelWindow, kPreviewTimerId);
    if (ConnectButtonDown()) {
        // The period is in whole milliseconds, rounded down: 30 frames per second gives 33 ms, 60
        // gives 16 ms.
        SetTimer(PanelWindow, kPreviewTimerId, static_cast<UINT>(1000 / fps), nullptr);
    }
}

// At most one of the two pointers is set, and both are null for an empty slot or an index outside
// 0-19. Index 13, for example, is RigidBodies[3]. The slot arrays keep ownership, so the result
// must not be held across a PruneFigures call.
CMAXPlugin::Figure CMAXPlugin::SlotFigure(int index) const {
    if (index >= 0 && index < kFigureSlots) {
        return {Skeletons[index].get(), nullptr};
    }
    if (index >= kFigureSlots && index < 2 * kFigureSlots) {
        return {nullptr, RigidBodies[index - kFigureSlots].get()};
    }
    return {nullptr, nullptr};
}

void CMAXPlugin::SetRootIndex(int value) {
    if (!bPanelReady) {
        return;
    }
    PruneFigures();
    const Figure figure = SlotFigure(CurrentSlot());
    if (figure.skeleton) {
        figure.skeleton->RootIndex = value;
    } else if (figure.body) {
        // The same spinner serves both kinds: a rigid body takes the value as its PoseIndex, a
        // skeleton as its RootIndex.
        figure.body->PoseIndex = value;
    }
}

void CMAXPlugin::SetOffset(int axis, int value) {
    if (!bPanelReady) {
        return;
    }
    PruneFigures();
    const Figure figure = SlotFigure(CurrentSlot());
    if (figure.skeleton) {
        figure.skeleton->SetOffset(axis, value);
    } else if (figure.body) {
        figure.body->SetOffset(axis, value);
    }
}

void CMAXPlugin::SetScaleXY(int percent) {
    if (!bPanelReady) {
        return;
    }
    PruneFigures();
    const Figure figure = SlotFigure(CurrentSlot());
    if (figure.skeleton) {
        figure.skeleton->ScaleXY = PercentToScale(percent);
    } else if (figure.body) {
        figure.body->ScaleXY = PercentToScale(percent);
    }
}

void CMAXPlugin::SetScaleZ(int percent) {
    if (!bPanelReady) {
        return;
    }
    PruneFigures();
    const Figure figure = SlotFigure(CurrentSlot());
    if (figure.skeleton) {
        figure.skeleton->ScaleZ = PercentToScale(percent);
    } else if (figure.body) {
        figure.body->ScaleZ = PercentToScale(percent);
    }
}

void CMAXPlugin::SetSkeletonType(int code) {
    if (!bPanelReady) {
        return;
    }
    // Stored before the slot is looked at, so the panel-wide type changes even when the slot is
    // empty or holds a rigid body; SelectSlot then shows it for empty Biped slots.
    SkeletonType = code;
    PruneFigures();
    if (CSkeleton* skeleton = SlotFigure(CurrentSlot()).skeleton) {
        skeleton->SkeletonType = code;
    }
}

void CMAXPlugin::SelectSlot(int index) {
    if (!bPanelReady) {
        return;
    }
    // Only the index decides the kind here, so the captions and type buttons are right for an
    // empty slot too.
    const bool biped = index < kFigureSlots;
    SetDlgItemTextA(PanelWindow, IDC_SELECT, biped ? kSelectBiped : kSelectRigidBody);
    const int toeShow = biped ? SW_SHOW : SW_HIDE;
    const int rigidShow = biped ? SW_HIDE : SW_SHOW;
    ShowWindow(GetDlgItem(PanelWindow, IDC_NO_TOES), toeShow);
    EnableWindow(GetDlgItem(PanelWindow, IDC_NO_TOES), biped);
    ShowWindow(GetDlgItem(PanelWindow, IDC_WITH_TOES), toeShow);
    EnableWindow(GetDlgItem(PanelWindow, IDC_WITH_TOES), biped);
    ShowWindow(GetDlgItem(PanelWindow, IDC_RIGID_BODY), rigidShow);
    EnableWindow(GetDlgItem(PanelWindow, IDC_RIGID_BODY), !biped);
    if (!biped) {
        CheckDlgButton(PanelWindow, IDC_RIGID_BODY, BST_CHECKED);
    }

    // Done before the lookup so that a slot whose node has left the scene is shown as empty.
    PruneFigures();

    const Figure figure = SlotFigure(index);
    // An empty Biped slot shows the type that a Biped attached to it will take.
    int toesType = figure.skeleton ? figure.skeleton->SkeletonType : SkeletonType;
    int rootIndex = 0, offsetX = 0, offsetY = 0, offsetZ = 0;
    float scaleXY = 1.0f, scaleZ = 1.0f;
    const bool filled = figure.skeleton || figure.body;
    if (figure.skeleton) {
        rootIndex = figure.skeleton->RootIndex;
        offsetX = figure.skeleton->OffsetX;
        offsetY = figure.skeleton->OffsetY;
        offsetZ = figure.skeleton->OffsetZ;
        scaleXY = figure.skeleton->ScaleXY;
        scaleZ = figure.skeleton->ScaleZ;
    } else if (figure.body) {
        toesType = 0;
        rootIndex = figure.body->PoseIndex;
        offsetX = figure.body->OffsetX;
        offsetY = figure.body->OffsetY;
        offsetZ = figure.body->OffsetZ;
        scaleXY = figure.body->ScaleXY;
        scaleZ = figure.body->ScaleZ;
    }
    // An empty rigid body slot skips this, leaving the hidden toe buttons as they were.
    if (biped || filled) {
        CheckDlgButton(PanelWindow, IDC_NO_TOES,
                       toesType == SkeletonNoToes ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(PanelWindow, IDC_WITH_TOES,
                       toesType == SkeletonWithToes ? BST_CHECKED : BST_UNCHECKED);
    }
    if (!filled) {
        return;  // an empty slot leaves the spinners as they are
    }
    // The two arrays run in parallel: a value and its spinner row must stand at the same position.
    const int values[] = {rootIndex, offsetX, offsetY, offsetZ};
    const int rows[] = {kSpinRootIndex, kSpinOffsetX, kSpinOffsetY, kSpinOffsetZ};
    for (int i = 0; i < 4; ++i) {
        if (Spinners[rows[i]]) {
            Spinners[rows[i]]->SetValue(values[i], FALSE);
        }
    }
    // The inverse of PercentToScale: a stored factor of 1.5 is shown as 150.
    if (Spinners[kSpinScaleXY]) {
        Spinners[kSpinScaleXY]->SetValue(scaleXY * 100.0f, FALSE);
    }
    if (Spinners[kSpinScaleZ]) {
        Spinners[kSpinScaleZ]->SetValue(scaleZ * 100.0f, FALSE);
    }
}

// Resetting a slot destroys its figure and leaves the slot empty for reuse; the other slots keep
// their indices.
void CMAXPlugin::PruneFigures() {
    const ISceneNode* root = HostInterface ? HostInterface->GetSceneRoot() : nullptr;
    for (std::unique_ptr<CSkeleton>& skeleton : Skeletons) {
        if (skeleton) {
            const ISceneNode* node = skeleton->RootBone ? skeleton->RootBone->Node : nullptr;
            if (!IsInSubtree(root, node)) {
                skeleton.reset();
            }
        }
    }
    for (std::unique_ptr<CRigidBody>& body : RigidBodies) {
        if (body && !IsInSubtree(root, body->Node)) {
            body.reset();
        }
    }
}

// Does not prune, so a figure whose node has gone still counts until the next PruneFigures.
bool CMAXPlugin::HasFigure() const {
    for (const std::unique_ptr<CSkeleton>& skeleton : Skeletons) {
        if (skeleton) {
            return true;
        }
    }
    for (const std::unique_ptr<CRigidBody>& body : RigidBodies) {
        if (body) {
            return true;
        }
    }
    return false;
}
