// Frames for the client benchmarks, laid out byte by byte as a 2.3 server sends them: the three
// shapes that the decode and latency figures are given for.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchframes {

class Payload {
public:
    void I32(int32_t v) { Put(&v, 4); }
    void F32(float v) { Put(&v, 4); }
    // A rigid body or segment with the extras of major 2: values A and B, the extra value.
    void Body(int id, int markers) {
        I32(id);
        for (int i = 0; i < 7; ++i)
            F32(i == 6 ? 1.0f : 0.1f * float(i + id % 7));
        I32(markers);
        for (int m = 0; m < 3 * markers; ++m)
            F32(0.01f * float(m));
        for (int m = 0; m < 2 * markers; ++m)
            I32(m);
        I32(0);
    }
    const std::vector<char>& Bytes() const { return bytes_; }

private:
    void Put(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        bytes_.insert(bytes_.end(), c, c + n);
    }
    std::vector<char> bytes_;
};

// `bodies` free rigid bodies of `markers` markers, then `skeletons` skeletons of 21 segments
// without markers; no marker sets, loose or labeled markers.
inline std::vector<char> FramePayload(int bodies, int markers, int skeletons) {
    Payload p;
    p.I32(1234);  // frame number
    p.I32(0);     // marker sets
    p.I32(0);     // loose markers
    p.I32(bodies);
    for (int i = 0; i < bodies; ++i)
        p.Body(i + 1, markers);
    p.I32(skeletons);
    for (int s = 0; s < skeletons; ++s) {
        p.I32(s + 1);
        p.I32(21);
        for (int b = 0; b < 21; ++b)
            p.Body(((s + 1) << 16) | (b + 1), 0);
    }
    p.I32(0);  // labeled markers
    for (int i = 0; i < 4; ++i)
        p.I32(0);  // trailer
    return p.Bytes();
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

// The datagram of a payload: Command and nDataBytes, little-endian, then the payload.
inline std::vector<char> Datagram(uint16_t command, const std::vector<char>& payload) {
    std::vector<char> d(4 + payload.size());
    d[0] = static_cast<char>(command & 0xFF);
    d[1] = static_cast<char>(command >> 8);
    d[2] = static_cast<char>(payload.size() & 0xFF);
    d[3] = static_cast<char>((payload.size() >> 8) & 0xFF);
    std::memcpy(d.data() + 4, payload.data(), payload.size());
    return d;
}

}  // namespace benchframes
