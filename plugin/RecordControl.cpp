// The Record button and the two recording messages: sizing the buffer from the server's
// descriptions, starting and stopping, the caption that counts the frames, and the end of a
// recording that filled its buffer.
#include <algorithm>
#include <cstdio>

#include "plugin/CMAXPlugin.h"
#include "plugin/PanelTexts.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"

using namespace ostra::plugin;
using namespace ostra::retarget;

void SetRecording(int on) {
    if (on) {
        Recording.Start(ThePlugin.PanelWindow, KeyInterval);
    } else {
        Recording.Stop();
    }
}

int CMAXPlugin::AllocateRecording() {
    if (!Client) {
        return 0;
    }
    sDataDescriptions* descriptions = nullptr;
    if (Client->GetDataDescriptions(&descriptions) <= 0 || !descriptions ||
        descriptions->descriptionCount <= 0) {
        return 0;
    }
    const int perSkeleton = PoseStride(ServerType);
    const int count = std::min(descriptions->descriptionCount, kMaxDescriptions);
    int recordsPerFrame = 0;
    for (int i = 0; i < count; ++i) {
        if (descriptions->entries[i].type == DESC_RIGID_BODY) {
            recordsPerFrame += 1;
        } else if (descriptions->entries[i].type == DESC_SKELETON) {
            recordsPerFrame += perSkeleton;
        }
    }
    if (recordsPerFrame == 0) {
        return 0;
    }
    // Each stored frame holds the live pose table's layout, and the key pass loads no more of
    // it than the table holds.
    recordsPerFrame = std::min(recordsPerFrame, kPoseTableCapacity);
    const int slots = KeyInterval > 0 ? FramesToRecord / KeyInterval : FramesToRecord;
    return Recording.Allocate(slots, recordsPerFrame);
}

void CMAXPlugin::OnRecordButton(bool down) {
    ISpinnerControl* frames = Spinners[kSpinFrames];
    ISpinnerControl* key = Spinners[kSpinKey];
    if (down) {
        if (!Client || !ConnectButtonDown()) {
            // As the other buttons do without a connection (a panel opened again keeps the
            // stopped client of the last one, but is not connected); the button comes up again.
            MessageBoxA(nullptr, kConnectFirst, kPluginName, MB_OK | MB_ICONWARNING);
            CheckDlgButton(PanelWindow, IDC_RECORD, BST_UNCHECKED);
            return;
        }
        if (!AllocateRecording()) {
            MessageBoxA(nullptr, kAllocationFailed, kPluginName, MB_OK | MB_ICONWARNING);
            return;
        }
        if (frames) {
            frames->Disable();
        }
        if (key) {
            key->Disable();
        }
        SetRecording(1);
        SetDlgItemTextA(PanelWindow, IDC_RECORD, kRecordCaption);
        return;
    }
    if (frames) {
        frames->Enable();
    }
    if (key) {
        key->Enable();
    }
    SetRecording(0);
    SetRecordedKeys();
    SetDlgItemTextA(PanelWindow, IDC_RECORD, kRecordCaption);
}

void CMAXPlugin::OnRecordedFrames(LPARAM frames) {
    // A count that was on its way when the recording ended is not shown on the raised button.
    if (IsDlgButtonChecked(PanelWindow, IDC_RECORD) != BST_CHECKED) {
        return;
    }
    char caption[kRecordedCaptionSize];
    std::snprintf(caption, sizeof caption, kRecordedFramesFormat, static_cast<int>(frames));
    SetDlgItemTextA(PanelWindow, IDC_RECORD, caption);
}

void CMAXPlugin::OnRecordingFull() {
    // The data thread's signal is taken once, by the message or by the timer, whichever
    // comes first.
    if (!Recording.TakeFullSignal()) {
        return;
    }
    CheckDlgButton(PanelWindow, IDC_RECORD, BST_UNCHECKED);
    SendMessageA(PanelWindow, WM_COMMAND, MAKEWPARAM(IDC_RECORD, BN_CLICKED), 0);
    SetDlgItemTextA(PanelWindow, IDC_RECORD, kRecordCaption);
}
