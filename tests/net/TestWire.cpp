/*
 * Turns the tests' plain Body and Frame values into datagram bytes by filling the structures of
 * the shared client encoder and letting it lay out the wire form. The encoder works in char and
 * the UDP peers in uint8_t, so payloads are converted on the way in and results on the way out.
 * Nothing is kept between calls: a payload function makes the body of a message, and a datagram
 * function puts the header in front of it.
 */
#include "net/TestWire.h"

namespace testwire {

namespace {

using ostra::client::TestFrame;
using ostra::client::TestRigidBody;
using ostra::client::Version;
using ostra::client::WireWriter;

std::vector<char> Chars(const Bytes& bytes) {
    return std::vector<char>(bytes.begin(), bytes.end());
}

// Marker i at (i, i, i), values A 100 + i and B 200 + i, extra value 7.
TestRigidBody RigidBody(const Body& b) {
    // The three marker lists grow together, so entry i of each belongs to marker i; a body with 0
    // markers leaves them empty.
    TestRigidBody body;
    body.id = b.id;
    body.position[0] = b.x, body.position[1] = b.y, body.position[2] = b.z;
    body.orientation[0] = b.qx, body.orientation[1] = b.qy;
    body.orientation[2] = b.qz, body.orientation[3] = b.qw;
    for (int i = 0; i < b.markers; ++i) {
        const float f = static_cast<float>(i);
        body.markers.push_back({f, f, f});
        body.valuesA.push_back(static_cast<uint32_t>(100 + i));
        body.valuesB.push_back(static_cast<uint32_t>(200 + i));
    }
    body.extra = 7;
    return body;
}

}  // namespace

Bytes ToBytes(const std::vector<char>& chars) {
    return Bytes(chars.begin(), chars.end());
}

// The claimed size goes to the encoder as given, even when it differs from payload.size(), so a
// test can send a header that contradicts its payload.
Bytes DatagramClaiming(uint16_t command, uint16_t nDataBytes, const Bytes& payload) {
    return ToBytes(ostra::client::EncodeDatagramClaiming(command, nDataBytes, Chars(payload)));
}

Bytes Datagram(uint16_t command, const Bytes& payload) {
    return ToBytes(ostra::client::EncodeDatagram(command, Chars(payload)));
}

Bytes PeerDatagram(uint16_t command, const std::string& appName, const uint8_t version[4],
                   const uint8_t protocol[4]) {
    return ToBytes(ostra::client::EncodeDatagram(
        command, ostra::client::EncodePeerIdentity(appName, version, protocol)));
}

Bytes FramePayload(const Frame& frame, int major, int minor) {
    TestFrame out;
    out.frameNumber = frame.number;
    for (const Body& b : frame.bodies) {
        out.bodies.push_back(RigidBody(b));
    }
    for (size_t s = 0; s < frame.skeletons.size(); ++s) {
        ostra::client::TestSkeleton skeleton;
        // Identifiers count from 1 while s counts from 0: the first skeleton is 1, the second 2.
        skeleton.id = static_cast<int32_t>(s + 1);
        for (const Body& b : frame.skeletons[s]) {
            skeleton.segments.push_back(RigidBody(b));
        }
        out.skeletons.push_back(skeleton);
    }
    for (int i = 0; i < frame.labeledMarkers; ++i) {
        out.labeled.push_back({i, 1.0f, 2.0f, 3.0f, 0});
    }
    out.trailer[0] = 0;
    out.trailer[1] = frame.timecode;
    out.trailer[2] = frame.subframe;
    out.trailer[3] = 0;
    return ToBytes(ostra::client::EncodeFrame(out, Version{major, minor}));
}

Bytes ModelDefinitionPayload(const std::vector<int>& rigidBodyIds, int major) {
    WireWriter w;
    // The count goes first and must equal the number of definitions written after it.
    w.I32(static_cast<int32_t>(rigidBodyIds.size()));
    for (int id : rigidBodyIds) {
        ostra::client::PutRigidBodyDef(w, {"Body" + std::to_string(id), id, -1, 0.0f, 0.0f, 0.0f},
                                       Version{major, 0});
    }
    return ToBytes(w.Bytes());
}

}  // namespace testwire
