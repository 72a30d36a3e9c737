// A take written out as a BVH file (one skeleton: hierarchy and offsets from the model
// definitions, a motion line per stored frame) or as CSV (frame number, time, each segment's
// and rigid body's position and rotation as the server sent them).
//
// BVH keeps the server's axes (y up, as BVH has it) in centimetres; rotations are read in the
// take's measured rotation sense and written as Z, X, Y Euler angles in degrees.
#pragma once

#include <functional>
#include <string>

#include "tools/pallux-take/TakeMotion.h"

namespace ostra::take {

struct ExportChoice {
    std::string skeleton;                // by name; empty: the take's only skeleton
    int every = 1;                       // every n-th stored frame
    ServerApp app = ServerApp::Unknown;  // Unknown: from the take's server name
    Sense sense = Sense::Unknown;        // Unknown: the take's measured sense
};

// Receives the file's text in pieces, in order.
using TextSink = std::function<void(const std::string&)>;

// Writes the file to `out`; false with one line in `error`, before anything is written, when
// the take cannot be written so (no such skeleton, a hierarchy without one root, units or
// sense that cannot be told).
bool ExportBvh(const TakeMotion& motion, const ExportChoice& choice, const TextSink& out,
               std::string& error);
bool ExportCsv(const TakeMotion& motion, const ExportChoice& choice, const TextSink& out,
               std::string& error);
// The same into a string.
bool ExportBvh(const TakeMotion& motion, const ExportChoice& choice, std::string& text,
               std::string& error);
bool ExportCsv(const TakeMotion& motion, const ExportChoice& choice, std::string& text,
               std::string& error);

// Seconds per stream frame number, measured from the frames' arrival times over the runs of
// rising frame numbers; 0.01 (the protocol's 1/100 s) when the take cannot show it.
double FramePeriod(const TakeMotion& motion);

}  // namespace ostra::take
