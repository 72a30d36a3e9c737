// The host's animate mode: while it is on, setting a value on an animated object writes a key
// at the time of the set.
#pragma once

#include "host/HostExport.h"

// Saves the current state (states nest) and switches animate mode off.
OSTRA_HOST_API void SuspendAnimate();
// Restores the state saved by the matching SuspendAnimate; without one, nothing changes.
OSTRA_HOST_API void ResumeAnimate();

OSTRA_HOST_API void AnimateOn();
OSTRA_HOST_API void AnimateOff();
// Nonzero while animate mode is on.
OSTRA_HOST_API int IsAnimateModeOn();
