// The key pass: hands each stored frame straight to every figure (the live pose table is not
// involved, so live frames cannot come between) with the host's animate mode on, in the rotation
// sense measured from those frames, at the times KeyTimeline gives (one streamed frame number
// being 48 ticks from the first stored frame, a restarted numbering going on after the latest
// key), then frees the recording. A pass that set keys leaves the panel paused.
#include "host/AnimateMode.h"
#include "plugin/CMAXPlugin.h"
#include "plugin/KeyTimeline.h"
#include "plugin/PanelTexts.h"
#include "plugin/Recording.h"
#include "retarget/PoseRecords.h"

using namespace ostra::plugin;
using namespace ostra::retarget;

namespace {

int NoWork(void* /*arg*/) {
    return 0;
}

}  // namespace

int CMAXPlugin::SetRecordedKeys() {
    int stored = 0;
    int keyInterval = 0;
    sRotationSenseReport sense{};
    std::unique_ptr<CFrameData[]> buffer = Recording.TakeBuffer(&stored, &keyInterval, &sense);
    if (!buffer || !HostInterface) {
        return 0;
    }
    IHostApp& host = *HostInterface;
    host.BeginKeyPass();
    host.ProgressStart(kSettingKeysTitle, TRUE, NoWork, nullptr);
    SuspendAnimate();
    AnimateOn();

    const int serverType = ServerType;
    bool cancelled = false;
    bool outOfTime = false;
    bool keyed = false;
    KeyTimeline timeline(keyInterval);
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
        TimeTicks t = 0;
        // The next stored frame tells a restart from reordering.
        const int* following = i + 1 < stored ? &buffer[i + 1].FrameNumber : nullptr;
        if (!timeline.Next(frame.FrameNumber, following, &t)) {
            outOfTime = true;
            break;
        }
        const PoseRecords pose{frame.Records.get(), 0, frame.RecordCount};
        ApplyPoseToFigures(serverType, sense.sense, &pose, t, 1);
        keyed = true;
    }

    ResumeAnimate();
    buffer.reset();

    // The range reaches one tick past the latest key, and back to a key set before its start
    // (a frame reordered ahead of the first stored one).
    const TimeRange range = host.GetAnimationRange();
    TimeRange wanted = range;
    if (range.end < timeline.Latest()) {
        wanted.end = timeline.Latest() + 1;
    }
    if (keyed && timeline.Earliest() < range.start) {
        wanted.start = timeline.Earliest();
    }
    if (wanted.start != range.start || wanted.end != range.end) {
        host.SetAnimationRange(wanted);
    }
    host.ProgressEnd();
    host.EndKeyPass();
    if (outOfTime) {
        MessageBoxA(nullptr, kTakePastHostTime, kPluginName, MB_OK | MB_ICONWARNING);
    }
    if (keyed) {
        // A live pose set at the slider's time would replace the take's key there: the take
        // stays as recorded until the user raises Pause.
        PressPause();
    }
    return cancelled ? 0 : 1;
}
