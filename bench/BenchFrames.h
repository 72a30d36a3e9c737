// Frames for the client benchmarks, as a 2.3 server sends them, made by the tests' one wire
// encoder (tests/client/WireWriter.h): the three shapes that the decode and latency figures are
// given for.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/client/WireWriter.h"

namespace benchframes {

// A rigid body or segment with the extras of major 2: values A and B, the extra value.
inline ostra::client::TestRigidBody Body(int id, int markers) {
    ostra::client::TestRigidBody body;
    body.id = id;
    for (int i = 0; i < 7; ++i) {
        const float v = i == 6 ? 1.0f : 0.1f * float(i + id % 7);
        (i < 3 ? body.position[i] : body.orientation[i - 3]) = v;
    }
    for (int m = 0; m < markers; ++m) {
        body.markers.push_back(
            {0.01f * float(3 * m), 0.01f * float(3 * m + 1), 0.01f * float(3 * m + 2)});
        body.valuesA.push_back(static_cast<uint32_t>(m));
        body.valuesB.push_back(static_cast<uint32_t>(markers + m));
    }
    return body;
}

// `bodies` free rigid bodies of `markers` markers, then `skeletons` skeletons of 21 segments
// without markers; no marker sets, loose or labeled markers.
inline std::vector<char> FramePayload(int bodies, int markers, int skeletons) {
    ostra::client::TestFrame frame;
    frame.frameNumber = 1234;
    for (int i = 0; i < bodies; ++i) {
        frame.bodies.push_back(Body(i + 1, markers));
    }
    for (int s = 0; s < skeletons; ++s) {
        ostra::client::TestSkeleton skeleton;
        skeleton.id = s + 1;
        for (int b = 0; b < 21; ++b) {
            skeleton.segments.push_back(Body(((s + 1) << 16) | (b + 1), 0));
        }
        frame.skeletons.push_back(skeleton);
    }
    frame.trailer[0] = 0;
    return ostra::client::EncodeFrame(frame, ostra::client::Version{2, 3});
}

// One 21-segment skeleton and 10 rigid bodies of 3 markers (1,888 bytes).
inline std::vector<char> SmallFrame() {
    return FramePayload(10, 3, 1);
}
// 47 skeletons of 21 segments: 987 segments, as many as the pose table holds (39,896 bytes).
inline std::vector<char> FullSkeletonFrame() {
    return FramePayload(0, 0, 47);
}
// 620 rigid bodies of 3 markers: the largest rigid-body frame one datagram carries (62,040
// bytes).
inline std::vector<char> LargestRigidBodyFrame() {
    return FramePayload(620, 3, 0);
}

// The datagram of a payload: Command and nDataBytes, then the payload.
using ostra::client::EncodeDatagram;

}  // namespace benchframes
