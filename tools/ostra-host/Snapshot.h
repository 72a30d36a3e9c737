// A picture of the panel as it stands, written as PNG. On Windows it is the window's own
// pixels; on the stand-in window system it is drawn from the stand-in's state: each control's
// rectangle, caption or text, check, enabled or disabled.
#pragma once

#include <string>

#include "platform/ui/WinTypes.h"

namespace ostra::hostapp {

// False with `error` set when there is no such window or the file cannot be written.
bool SnapshotWindow(HWND window, const std::string& file, std::string* error);

}  // namespace ostra::hostapp
