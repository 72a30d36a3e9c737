// The host's animate mode: while it is on, setting a value on an animated object writes a key
// at the time of the set.
#pragma once

#include "host/HostExport.h"

// Saves the current state (states nest) and switches animate mode off.
OSTRA_HOST_FUNCTION void SuspendAnimate();
// Restores the state saved by the matching SuspendAnimate; without one, nothing changes.
OSTRA_HOST_FUNCTION void ResumeAnimate();

OSTRA_HOST_FUNCTION void AnimateOn();
OSTRA_HOST_FUNCTION void AnimateOff();
// Nonzero while animate mode is on.
OSTRA_HOST_FUNCTION int IsAnimateModeOn();
