// The panel's spinners: which edit each is linked to, its limits, its tooltip and the plug-in
// value it shows. One table serves the initialisation, the spinner changes and the typed
// values, so that a typed number is applied exactly as the spinner's would be.
#pragma once

#include "plugin/PanelIds.h"
#include "plugin/PanelTexts.h"

namespace ostra::plugin {

struct SpinnerRow {
    int spinner;
    int edit;
    int low, high;
    const char* tooltip;
};

// In the order the panel obtains them: Refresh Rate, Root Bone Index, X, Y, Z, XY, Z scale,
// Frames, Key.
enum SpinnerIndex {
    kSpinRefresh,
    kSpinRootIndex,
    kSpinOffsetX,
    kSpinOffsetY,
    kSpinOffsetZ,
    kSpinScaleXY,
    kSpinScaleZ,
    kSpinFrames,
    kSpinKey,
    kSpinnerCount
};

constexpr SpinnerRow kSpinners[kSpinnerCount] = {
    {IDC_REFRESH_SPIN, IDC_REFRESH_EDIT, 1, 100, kTipRefreshRate},
    {IDC_ROOT_INDEX_SPIN, IDC_ROOT_INDEX_EDIT, 0, 1000, kTipRootIndex},
    {IDC_OFFSET_X_SPIN, IDC_OFFSET_X_EDIT, -500, 500, kTipOffsetX},
    {IDC_OFFSET_Y_SPIN, IDC_OFFSET_Y_EDIT, -500, 500, kTipOffsetY},
    {IDC_OFFSET_Z_SPIN, IDC_OFFSET_Z_EDIT, -500, 500, kTipOffsetZ},
    {IDC_SCALE_XY_SPIN, IDC_SCALE_XY_EDIT, 0, 1000, kTipScaleXY},
    {IDC_SCALE_Z_SPIN, IDC_SCALE_Z_EDIT, 0, 1000, kTipScaleZ},
    {IDC_FRAMES_SPIN, IDC_FRAMES_EDIT, 0, 1000000, kTipFrames},
    {IDC_KEY_SPIN, IDC_KEY_EDIT, 0, 100, kTipKey},
};

// The connection fields, in the order the panel keeps their edit interfaces.
enum EditIndex {
    kEditLocal,
    kEditServer,
    kEditCommandPort,
    kEditDataPort,
    kEditMulticast,
    kEditCount
};

struct EditRow {
    int edit;
    const char* text;     // filled in at every opening
    const char* tooltip;  // or null
};

constexpr EditRow kEdits[kEditCount] = {
    {IDC_LOCAL_ADDRESS, kDefaultLocalAddress, kTipLocalAddress},
    {IDC_SERVER_ADDRESS, kDefaultServerAddress, kTipServerAddress},
    {IDC_COMMAND_PORT, kDefaultCommandPort, nullptr},
    {IDC_DATA_PORT, kDefaultDataPort, nullptr},
    {IDC_MULTICAST_ADDRESS, kDefaultMulticastAddress, nullptr},
};

// The row of a spinner id or of its edit's id; -1 for any other id.
inline int SpinnerRowOf(int id) {
    for (int i = 0; i < kSpinnerCount; ++i) {
        if (kSpinners[i].spinner == id || kSpinners[i].edit == id) {
            return i;
        }
    }
    return -1;
}

}  // namespace ostra::plugin
