// ostra-host demo: the main job on its built-in default. A simulated capture server on
// 127.0.0.1, a scene with the Biped "Dancer" and the node "Prop", the panel connected to the
// server, Biped 1 and Rigid Body 1 attached, a live preview, a recording set as keys, and
// pictures of the figure at a few key times.
#pragma once

#include <string>

namespace ostra::hostapp {

class Session;

struct DemoOptions {
    std::string outDir = "demo-out";
    int previewMs = 2000;    // live preview before recording
    int recordFrames = 300;  // streamed frames to record: 3 s at 100 frames a second
    int pictures = 4;        // pictures at key times, spread over the recording
};

// Prints what it did on standard output (messages, keys per node, the time range, the
// pictures) and answers false, after saying why, when a step failed.
bool RunDemo(Session& session, const DemoOptions& options);

}  // namespace ostra::hostapp
