// Live preview: the data callback turns each frame into the current pose, and the panel's
// timer applies the newest pose to every figure at the host's current time.
#include "plugin/CMAXPlugin.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"
#include "retarget/PoseTable.h"

using namespace ostra::plugin;

int KeyInterval = 4;
int bPaused = 0;
std::atomic<int> bNewFrame{0};

namespace {

// Time without a new frame after which the stream counts as stale.
constexpr int kStaleMs = 2000;

}  // namespace

void DataCallback(sFrameOfMocapData* frame, void* /*user*/) {
    if (!frame) {
        return;
    }
    const int serverType = ThePlugin.ServerType.load(std::memory_order_relaxed);
    if (Recording.IsRecording()) {
        Recording.RecordFrame(serverType, *frame);
    }
    LoadPoseFromFrame(serverType, frame);
    // Raised only once the table holds the whole frame.
    bNewFrame.store(1, std::memory_order_release);
}

void RecordFrame(const sFrameOfMocapData* frame) {
    if (frame) {
        Recording.RecordFrame(ThePlugin.ServerType.load(std::memory_order_relaxed), *frame);
    }
}

void CMAXPlugin::OnPreviewTimer() {
    // The end of a recording is seen here too, in case its message found the queue full.
    OnRecordingFull();

    if (!bNewFrame.load(std::memory_order_acquire)) {
        if (bStale) {
            return;
        }
        if (HasFigure() && RefreshRate > 0) {
            NoDataTime += 1000 / RefreshRate;
            bStale = NoDataTime >= kStaleMs ? 1 : 0;
        }
        return;
    }
    NoDataTime = 0;
    if (bPaused) {
        return;  // the flag stays: the first tick after the pause applies the newest pose
    }
    bNewFrame.exchange(0, std::memory_order_acq_rel);
    if (bStale) {
        // The stream resumed after a gap; nodes may have been deleted meanwhile.
        bStale = 0;
        PruneFigures();
    }
    if (!HostInterface) {
        return;
    }
    const TimeTicks t = HostInterface->GetTime();
    // The stream's rotation sense as far as the client knows it by now: the preview switches
    // to the measured sense once it is known.
    sRotationSenseReport sense{};
    if (Client) {
        Client->GetRotationSense(&sense);
    }
    ApplyPoseToFigures(ServerType, sense.sense, nullptr, t, 0);
    HostInterface->RedrawViewports(t, kRedrawNormal);
}

void CMAXPlugin::ApplyPoseToFigures(int serverType, int sense,
                                    const ostra::retarget::PoseRecords* pose, TimeTicks t,
                                    int keyFlag) {
    for (const std::unique_ptr<CSkeleton>& skeleton : Skeletons) {
        if (skeleton) {
            skeleton->SetRotationSense(sense);
        }
        if (skeleton && pose) {
            skeleton->ApplyPose(serverType, *pose, t, keyFlag);
        } else if (skeleton) {
            skeleton->ApplyPose(serverType, t, keyFlag);
        }
    }
    for (const std::unique_ptr<CRigidBody>& body : RigidBodies) {
        if (body) {
            body->SetRotationSense(sense);
        }
        if (body && pose) {
            body->ApplyPose(serverType, *pose, t, keyFlag);
        } else if (body) {
            body->ApplyPose(serverType, t, keyFlag);
        }
    }
}

void CMAXPlugin::SetPaused(int state) {
    PruneFigures();
    bPaused = state;
}

void CMAXPlugin::PressPause() {
    // As the user's click would: the button goes down and the panel takes its command.
    if (!PanelWindow) {
        SetPaused(1);
        return;
    }
    CheckDlgButton(PanelWindow, IDC_PAUSE, BST_CHECKED);
    SendMessageA(PanelWindow, WM_COMMAND, MAKEWPARAM(IDC_PAUSE, BN_CLICKED), 0);
}

void CMAXPlugin::ResetFigures() {
    PruneFigures();
    if (!HostInterface) {
        return;
    }
    const TimeTicks t = HostInterface->GetTime();
    for (const std::unique_ptr<CSkeleton>& skeleton : Skeletons) {
        if (skeleton) {
            skeleton->ResetPose(t);
        }
    }
    for (const std::unique_ptr<CRigidBody>& body : RigidBodies) {
        if (body) {
            body->ResetPose(t);
        }
    }
    HostInterface->RedrawViewports(t, kRedrawNormal);
}
