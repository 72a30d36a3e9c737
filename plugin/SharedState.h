// Module-level values that the panel edits and the preview and the recording read.
#pragma once

#include <atomic>

// While recording, one streamed frame in KeyInterval is stored; 0 stores every frame.
// Edited by the Key spinner and field on the user-interface thread; a recording takes its
// value when it starts.
extern int KeyInterval;
// The Pause button's state: the preview timer applies nothing while it is set.
extern int bPaused;
// Set by the data callback once a frame is in the pose table, cleared by the tick that
// applies it.
extern std::atomic<int> bNewFrame;
