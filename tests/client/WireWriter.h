// The tests' and benchmarks' one encoder of Pallux datagrams, written from the wire layout and
// independent of the decoders: a byte writer (little-endian numbers, packed fields, texts
// ended by one NUL), datagrams, peer identities, and frames and model definitions built on it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostra::client {

// Message identifiers (the header's Command), as the wire numbers them.
enum : uint16_t {
    kPing = 0,
    kPingReply = 1,
    kTextRequest = 2,
    kTextReply = 3,
    kModelDefinitionRequest = 4,
    kModelDefinition = 5,
    kFrameRequest = 6,
    kFrameOfData = 7,
    kMessageString = 8,
    kUnrecognizedRequest = 100,
};

class WireWriter {
public:
    WireWriter& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
        }
        return *this;
    }
    WireWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    WireWriter& F32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    WireWriter& Text(const std::string& text) { return Raw(text.c_str(), text.size() + 1); }
    WireWriter& Raw(const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        return *this;
    }
    WireWriter& Raw(const std::vector<char>& data) { return Raw(data.data(), data.size()); }
    WireWriter& Zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    size_t Size() const { return bytes_.size(); }
    // A reference into the writer: copy it if it must outlive the writer or further writing.
    const std::vector<char>& Bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
};

// A datagram: Command and nDataBytes (here claimed, whatever the payload's size), then the
// payload.
inline std::vector<char> EncodeDatagramClaiming(uint16_t command, uint16_t nDataBytes,
                                                const std::vector<char>& payload) {
    // Sized once and written in place: growing a four-byte vector by the payload makes GCC 12
    // at -O3 see a copy past its old end that never runs (a false -Warray-bounds).
    std::vector<char> out(4 + payload.size());
    out[0] = static_cast<char>(command & 0xFF);
    out[1] = static_cast<char>(command >> 8);
    out[2] = static_cast<char>(nDataBytes & 0xFF);
    out[3] = static_cast<char>(nDataBytes >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

// A datagram whose nDataBytes is its payload's size (cut to 16 bits, as the header holds it).
inline std::vector<char> EncodeDatagram(uint16_t command, const std::vector<char>& payload) {
    return EncodeDatagramClaiming(command, static_cast<uint16_t>(payload.size()), payload);
}

// The payload of PLX_PING and PLX_PING_REPLY: the name in a field of 256 (cut to 255 and a
// NUL), the application's version, the protocol version.
inline std::vector<char> EncodePeerIdentity(const std::string& appName, const uint8_t version[4],
                                            const uint8_t protocol[4]) {
    WireWriter w;
    const size_t kept = appName.size() < 255 ? appName.size() : 255;
    w.Raw(appName.data(), kept).Zeros(256 - kept).Raw(version, 4).Raw(protocol, 4);
    return w.Bytes();
}

using Point = std::array<float, 3>;

// Serves for the rigid bodies of a frame and for the segments of a skeleton, which have the same
// layout on the wire.
struct TestRigidBody {
    int32_t id = 0;
    float position[3] = {};
    float orientation[4] = {};  // qx, qy, qz, qw
    std::vector<Point> markers;
    std::vector<uint32_t> valuesA;  // one per marker, protocol major 2 or more
    std::vector<uint32_t> valuesB;
    uint32_t extra = 0;
    std::optional<int32_t> countLie;  // written as the marker count instead of the true one
};

struct TestMarkerSet {
    TestMarkerSet(std::string name_, std::vector<Point> markers_)
        : name(std::move(name_)), markers(std::move(markers_)) {}
    std::string name;
    std::vector<Point> markers;
    std::optional<int32_t> countLie;
};

struct TestSkeleton {
    int32_t id = 0;
    std::vector<TestRigidBody> segments;
    std::optional<int32_t> countLie;
};

// 20 bytes on the wire: id, three floats and the extra value.
struct TestLabeledMarker {
    int32_t id = 0;
    float x = 0, y = 0, z = 0;
    uint32_t extra = 0;
};

// The lists stand in the order in which EncodeFrame writes them.
struct TestFrame {
    int32_t frameNumber = 0;
    std::vector<TestMarkerSet> markerSets;
    std::vector<Point> looseMarkers;
    std::vector<TestRigidBody> bodies;
    std::vector<TestSkeleton> skeletons;           // sent from protocol 2.1
    std::vector<TestLabeledMarker> labeled;        // sent from protocol 2.3
    uint32_t trailer[4] = {0x11111111u, 0, 0, 0};  // value, timecode, subframe, last
    // Counts written instead of the true ones, to lie to the decoder.
    std::optional<int32_t> markerSetCountLie, looseCountLie, bodyCountLie, skeletonCountLie,
        labeledCountLie;
};

// The lie counts as soon as it is set, so a lie of 0 or -1 is written as it is. Without one, three
// items give 3.
template <class T>
int32_t CountOf(const std::vector<T>& items, const std::optional<int32_t>& lie) {
    return lie ? *lie : static_cast<int32_t>(items.size());
}

// Which parts a server of a protocol version sends, stated independently of the client.
struct Version {
    // The minor number matters for major version 2 alone: 2.0 has the extras, 2.1 adds skeletons,
    // 2.3 adds labeled markers, 1.9 has none of them and 3.0 has all.
    int major = 0;
    int minor = 0;
    bool Extras() const { return major >= 2; }
    bool Skeletons() const { return major > 2 || (major == 2 && minor >= 1); }
    bool Labeled() const { return major > 2 || (major == 2 && minor >= 3); }
};

// Writes 12 bytes a point and no count; the caller writes that first, true or not.
inline void PutPoints(WireWriter& w, const std::vector<Point>& points) {
    for (const Point& p : points) {
        w.F32(p[0]).F32(p[1]).F32(p[2]);
    }
}

// Takes 36 bytes plus 12 for each marker, and from major version 2 another 8 for each marker plus
// 4. A body with 3 markers is 72 bytes in 1.0 and 100 in 2.0.
inline void PutBody(WireWriter& w, const TestRigidBody& body, Version version) {
    w.I32(body.id);
    for (float f : body.position) {
        w.F32(f);
    }
    for (float f : body.orientation) {
        w.F32(f);
    }
    // The loops below go by the real list, so a lie leaves the number of bytes unchanged.
    w.I32(CountOf(body.markers, body.countLie));
    PutPoints(w, body.markers);
    if (version.Extras()) {
        // The values are not interleaved with the points: all points come first, then all of
        // valuesA, then all of valuesB. A list shorter than the markers is filled up with zeros to
        // keep the block sizes right.
        for (size_t i = 0; i < body.markers.size(); ++i) {
            w.U32(i < body.valuesA.size() ? body.valuesA[i] : 0);
        }
        for (size_t i = 0; i < body.markers.size(); ++i) {
            w.U32(i < body.valuesB.size() ? body.valuesB[i] : 0);
        }
        w.U32(body.extra);
    }
}

// The sections have no tags or lengths, only counts, so a decoder finds each one by having read
// those before it correctly. That is why order and version tests must match the wire exactly.
inline std::vector<char> EncodeFrame(const TestFrame& frame, Version version) {
    WireWriter w;
    w.I32(frame.frameNumber);
    w.I32(CountOf(frame.markerSets, frame.markerSetCountLie));
    for (const TestMarkerSet& set : frame.markerSets) {
        w.Text(set.name).I32(CountOf(set.markers, set.countLie));
        PutPoints(w, set.markers);
    }
    w.I32(CountOf(frame.looseMarkers, frame.looseCountLie));
    PutPoints(w, frame.looseMarkers);
    w.I32(CountOf(frame.bodies, frame.bodyCountLie));
    for (const TestRigidBody& body : frame.bodies) {
        PutBody(w, body, version);
    }
    // From 2.1 the count is written even for an empty list; before that the section is missing
    // altogether, count included.
    if (version.Skeletons()) {
        w.I32(CountOf(frame.skeletons, frame.skeletonCountLie));
        for (const TestSkeleton& skeleton : frame.skeletons) {
            w.I32(skeleton.id).I32(CountOf(skeleton.segments, skeleton.countLie));
            for (const TestRigidBody& body : skeleton.segments) {
                PutBody(w, body, version);
            }
        }
    }
    if (version.Labeled()) {
        w.I32(CountOf(frame.labeled, frame.labeledCountLie));
        for (const TestLabeledMarker& m : frame.labeled) {
            w.I32(m.id).F32(m.x).F32(m.y).F32(m.z).U32(m.extra);
        }
    }
    // Written in each version, directly after the last section the version has.
    for (uint32_t value : frame.trailer) {
        w.U32(value);
    }
    return w.Bytes();
}

// Distinct values for everything, derived from `seed`, so a misplaced byte shows.
inline TestRigidBody MakeBody(int32_t id, int markers, float seed) {
    TestRigidBody body;
    body.id = id;
    for (int i = 0; i < 3; ++i) {
        body.position[i] = seed + 0.25f * static_cast<float>(i);
    }
    for (int i = 0; i < 4; ++i) {
        body.orientation[i] = seed + 0.5f + 0.125f * static_cast<float>(i);
    }
    for (int m = 0; m < markers; ++m) {
        // Seed 2 and marker 1 give base 21 and the point 21, 21.5, 21.75.
        const float base = seed * 10.0f + static_cast<float>(m);
        body.markers.push_back({base, base + 0.5f, base + 0.75f});
        // The top digit tells the two value lists apart, and the rest tells body and marker:
        // marker 2 of body 7 is 7 * 16 + 2 = 0x72, giving 0xA0000072 here. Beyond 16 markers the
        // values run into those of the next id, and an id of 2^27 or more would overflow the int
        // product.
        body.valuesA.push_back(0xA0000000u + static_cast<uint32_t>(id * 16 + m));
        body.valuesB.push_back(0xB0000000u + static_cast<uint32_t>(id * 16 + m));
    }
    body.extra = 0xE0000000u + static_cast<uint32_t>(id);
    return body;
}

// For 3 points from seed 1: (1, -1, 2), (2, -2, 4), (3, -3, 6). A count of 0 gives an empty list.
inline std::vector<Point> MakePoints(int count, float seed) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const float base = seed + static_cast<float>(i);
        points.push_back({base, -base, base * 2.0f});
    }
    return points;
}

inline TestSkeleton MakeSkeleton(int32_t id, int segments, int markersEach) {
    TestSkeleton skeleton;
    skeleton.id = id;
    for (int s = 0; s < segments; ++s) {
        // The segment's id has the skeleton's id in its upper half and a number from 1 in its
        // lower: the first of skeleton 1 is 0x10001. The seeds there are 100, 101 and so on, which
        // keeps segments of different skeletons apart up to 100 each.
        skeleton.segments.push_back(
            MakeBody((id << 16) | (s + 1), markersEach, static_cast<float>(id * 100 + s)));
    }
    return skeleton;
}

// A frame with something in every section.
inline TestFrame MakeFullFrame(int32_t frameNumber) {
    TestFrame frame;
    frame.frameNumber = frameNumber;
    frame.markerSets.push_back({"Hips", MakePoints(3, 1.0f)});
    // A set without markers, like the body without markers and the skeleton without segments
    // below, puts a true zero count between filled items.
    frame.markerSets.push_back({"all", MakePoints(0, 0.0f)});
    frame.looseMarkers = MakePoints(2, 50.0f);
    frame.bodies.push_back(MakeBody(7, 3, 2.0f));
    frame.bodies.push_back(MakeBody(8, 0, 3.0f));
    frame.skeletons.push_back(MakeSkeleton(1, 3, 2));
    frame.skeletons.push_back(MakeSkeleton(2, 0, 0));
    frame.labeled.push_back({41, 1.5f, 2.5f, 3.5f, 0xC0FFEEu});
    frame.labeled.push_back({42, -1.5f, -2.5f, -3.5f, 0xBEEFu});
    // Four different values, so that trailer fields read in the wrong order show.
    frame.trailer[0] = 0x01020304u;
    frame.trailer[1] = 0x0A0B0C0Du;
    frame.trailer[2] = 77u;
    frame.trailer[3] = 0xFFFFFFFFu;
    return frame;
}

// Model definitions.
struct TestBodyDef {
    std::string name;
    int32_t id = 0;
    int32_t secondId = 0;
    float x = 0, y = 0, z = 0;
};

// The part shared by a rigid body entry and each body of a skeleton, without a kind number. Before
// major version 2 the name is left out and the record is a fixed 20 bytes.
inline void PutBodyDef(WireWriter& w, const TestBodyDef& def, Version version) {
    if (version.Extras()) {
        w.Text(def.name);
    }
    w.I32(def.id).I32(def.secondId).F32(def.x).F32(def.y).F32(def.z);
}

// Kind 0. The layout does not depend on the version, as the names are written in all of them.
inline void PutMarkerSetDef(WireWriter& w, const std::string& name,
                            const std::vector<std::string>& markers) {
    w.I32(0).Text(name).I32(static_cast<int32_t>(markers.size()));
    for (const std::string& m : markers) {
        w.Text(m);
    }
}

inline void PutRigidBodyDef(WireWriter& w, const TestBodyDef& def, Version version) {
    w.I32(1);
    PutBodyDef(w, def, version);
}

inline void PutSkeletonDef(WireWriter& w, const std::string& name, int32_t id,
                           const std::vector<TestBodyDef>& bodies, Version version) {
    // Kind 2 stands once, before the skeleton; its bodies follow without a kind of their own.
    w.I32(2).Text(name).I32(id).I32(static_cast<int32_t>(bodies.size()));
    for (const TestBodyDef& body : bodies) {
        PutBodyDef(w, body, version);
    }
}

// Id 3 gives "Bone3" with second id 2 and the offsets 3, 3.5 and 3.25.
inline TestBodyDef MakeBodyDef(int32_t id) {
    const float f = static_cast<float>(id);
    return TestBodyDef{"Bone" + std::to_string(id), id, id - 1, f, f + 0.5f, f + 0.25f};
}

inline std::vector<TestBodyDef> MakeBodyDefs(int count) {
    std::vector<TestBodyDef> defs;
    // Starts at 1, so the second id of the first body is 0 and that of each later one is the id of
    // the body before it.
    for (int i = 1; i <= count; ++i) {
        defs.push_back(MakeBodyDef(i));
    }
    return defs;
}

// A model definition with one entry of each kind.
inline std::vector<char> EncodeFullDefinitions(Version version) {
    WireWriter w;
    // Must equal the number of entries put below, since a decoder has nothing else to tell it
    // where the list ends.
    w.I32(3);
    PutMarkerSetDef(w, "Hips", {"LeftHip", "RightHip", "Back"});
    PutRigidBodyDef(w, TestBodyDef{"Wand", 5, 6, 1.0f, 2.0f, 3.0f}, version);
    PutSkeletonDef(w, "Actor", 9, MakeBodyDefs(3), version);
    return w.Bytes();
}

}  // namespace ostra::client
