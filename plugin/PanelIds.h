// The control panel's control ids (plugin/PanelResource.h), timer and window messages.
#pragma once

#include "plugin/PanelResource.h"

// Messages that the data thread posts to the panel window (the spinners' change message,
// WM_SPINNER_CHANGE, is the host's: host/CustomControls.h).
constexpr unsigned WM_RECORDED_FRAMES = 2025;  // lParam: streamed frames covered so far
constexpr unsigned WM_RECORDING_FULL = 2026;   // the recording has ended by itself

namespace ostra::plugin {

// The preview timer of the panel window.
constexpr unsigned kPreviewTimerId = 1000;

// The number of figure slots of each kind: combo entries 0-9 are Bipeds, 10-19 rigid bodies.
constexpr int kFigureSlots = 10;

}  // namespace ostra::plugin
