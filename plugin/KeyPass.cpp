// The key pass: replays the stored frames through the pose table and drives every figure with
// the host's animate mode on, one streamed frame number being 48 ticks from the first stored
// frame, then frees the recording. A pass that set keys leaves the panel paused.
#include <cstdint>

#include "host/AnimateMode.h"
#include "plugin/CMAXPlugin.h"
#include "plugin/PanelTexts.h"
#include "plugin/Recording.h"
#include "retarget/PoseTable.h"

namespace {

constexpr TimeTicks kTicksPerFrameNumber = 48;

int NoWork(void* /*arg*/) {
    return 0;
}

}  // namespace

int CMAXPlugin::SetRecordedKeys() {
    int stored = 0;
    CFrameData* buffer = Recording.TakeBuffer(&stored);
    if (!buffer || !HostInterface) {
        delete[] buffer;
        return 0;
    }
    IHostApp& host = *HostInterface;
    host.BeginKeyPass();
    host.ProgressStart(kSettingKeysTitle, TRUE, NoWork, nullptr);
    SuspendAnimate();
    AnimateOn();

    const int serverType = ServerType;
    bool cancelled = false;
    bool keyed = false;
    TimeTicks t = 0;
    {
        // Live frames leave the table alone until the last stored frame has been applied.
        PoseTableHold hold;
        const int origin = stored > 0 ? buffer[0].FrameNumber : 0;
        int lastPercent = 0;
        for (int i = 0; i < stored; ++i) {
            const int percent = static_cast<int>(static_cast<long long>(i) * 100 / stored);
            if (percent != lastPercent) {
                host.ProgressUpdate(percent, TRUE, nullptr);
                lastPercent = percent;
            }
            if (host.ProgressCancelled()) {
                cancelled = true;
                break;
            }
            const CFrameData& frame = buffer[i];
            if (frame.FrameNumber < origin) {
                break;  // the stream's numbering started again: the rest has no place in time
            }
            const long long ticks =
                (static_cast<long long>(frame.FrameNumber) - origin) * kTicksPerFrameNumber;
            if (ticks >= INT32_MAX) {
                break;  // beyond host time (and the range's end one tick past it)
            }
            LoadPoseFromRecords(serverType, frame.RecordCount, frame.Records);
            t = static_cast<TimeTicks>(ticks);
            for (CSkeleton* skeleton : Skeletons) {
                if (skeleton) {
                    skeleton->ApplyPose(serverType, t, 1);
                }
            }
            for (CRigidBody* body : RigidBodies) {
                if (body) {
                    body->ApplyPose(serverType, t, 1);
                }
            }
            keyed = true;
        }
    }

    ResumeAnimate();
    delete[] buffer;

    const TimeRange range = host.GetAnimationRange();
    if (range.end < t) {
        host.SetAnimationRange({range.start, t + 1});
    }
    host.ProgressEnd();
    host.EndKeyPass();
    if (keyed) {
        // A live pose set at the slider's time would replace the take's key there: the take
        // stays as recorded until the user raises Pause.
        PressPause();
    }
    return cancelled ? 0 : 1;
}
