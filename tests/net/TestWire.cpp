/*
 * Builds datagrams and payloads byte by byte for tests. Writer appends fields to one growing
 * buffer, and its append methods return the Writer so that calls chain in wire order. The payload
 * functions choose by protocol version which sections to write, and Datagram puts the four-byte
 * header in front of a payload. DatagramClaiming does the same with a length field that need not
 * match the payload.
 */
#include "net/TestWire.h"

#include <algorithm>
#include <cstring>

namespace testwire {

Writer& Writer::U32(uint32_t v) {
    // Lowest byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

Writer& Writer::I32(int32_t v) {
    return U32(static_cast<uint32_t>(v));
}

Writer& Writer::F32(float v) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

Writer& Writer::Text(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return *this;
}

Writer& Writer::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Writer& Writer::Zeros(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

Bytes DatagramClaiming(uint16_t command, uint16_t nDataBytes, const Bytes& payload) {
    // Sized once and written in place: growing a four-byte vector by the payload makes GCC 12
    // at -O3 see a copy past its old end that never runs (a false -Warray-bounds).
    Bytes out(4 + payload.size());
    out[0] = static_cast<uint8_t>(command & 0xFF);
    out[1] = static_cast<uint8_t>(command >> 8);
    out[2] = static_cast<uint8_t>(nDataBytes & 0xFF);
    out[3] = static_cast<uint8_t>(nDataBytes >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

Bytes Datagram(uint16_t command, const Bytes& payload) {
    // The length field has 16 bits, so a payload of 65536 bytes would claim 0.
    return DatagramClaiming(command, static_cast<uint16_t>(payload.size()), payload);
}

Bytes PeerDatagram(uint16_t command, const std::string& appName, const uint8_t version[4],
                   const uint8_t protocol[4]) {
    Bytes payload(264, 0);
    // At most 255 bytes are copied, so the zero-filled name field keeps a NUL at its end.
    std::memcpy(payload.data(), appName.data(), appName.size() < 255 ? appName.size() : 255);
    std::memcpy(payload.data() + 256, version, 4);
    std::memcpy(payload.data() + 260, protocol, 4);
    return Datagram(command, payload);
}

namespace {

// A body with two markers takes 60 bytes before major 2 and 80 from then on, as 8 + 8 + 4 bytes
// are added.
void WriteBody(Writer& w, const Body& b, int major) {
    w.I32(b.id).F32(b.x).F32(b.y).F32(b.z).F32(b.qx).F32(b.qy).F32(b.qz).F32(b.qw);
    w.I32(b.markers);
    for (int i = 0; i < b.markers; ++i)
        w.F32(float(i)).F32(float(i)).F32(float(i));
    if (major >= 2) {
        for (int i = 0; i < b.markers; ++i)
            w.I32(100 + i);  // per-marker values A
        for (int i = 0; i < b.markers; ++i)
            w.I32(200 + i);  // per-marker values B
        w.I32(7);            // extra value
    }
}

}  // namespace

// An empty frame takes 32 bytes in 2.0; the skeleton count makes it 36 from 2.1 and the labeled
// marker count 40 from 2.3.
Bytes FramePayload(const Frame& frame, int major, int minor) {
    Writer w;
    w.I32(frame.number);
    w.I32(0);  // marker sets
    w.I32(0);  // loose markers
    w.I32(static_cast<int32_t>(frame.bodies.size()));
    for (const Body& b : frame.bodies)
        WriteBody(w, b, major);
    if (major > 2 || (major == 2 && minor >= 1)) {
        w.I32(static_cast<int32_t>(frame.skeletons.size()));
        for (size_t s = 0; s < frame.skeletons.size(); ++s) {
            w.I32(static_cast<int32_t>(s + 1));
            w.I32(static_cast<int32_t>(frame.skeletons[s].size()));
            for (const Body& b : frame.skeletons[s])
                WriteBody(w, b, major);
        }
    }
    if (major > 2 || (major == 2 && minor >= 3)) {
        w.I32(frame.labeledMarkers);
        for (int i = 0; i < frame.labeledMarkers; ++i) {
            w.I32(i).F32(1.0f).F32(2.0f).F32(3.0f).U32(0);
        }
    }
    w.U32(0).U32(frame.timecode).U32(frame.subframe).U32(0);  // trailer
    return w.bytes();
}

Bytes ModelDefinitionPayload(const std::vector<int>& rigidBodyIds, int major) {
    Writer w;
    w.I32(static_cast<int32_t>(rigidBodyIds.size()));
    for (int id : rigidBodyIds) {
        w.I32(1);  // rigid body
        // Before major 2 the identifier follows the type directly, with no name between them.
        if (major >= 2)
            w.Text("Body" + std::to_string(id));
        w.I32(id).I32(-1).F32(0.0f).F32(0.0f).F32(0.0f);
    }
    return w.bytes();
}

}  // namespace testwire
