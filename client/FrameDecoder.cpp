// Decoding of PLX_FRAME_OF_DATA payloads into sFrameOfMocapData.
#include <cstddef>
#include <cstring>

#include "client/ClientCore.h"
#include "client/ClientTrace.h"
#include "client/RecordArrays.h"
#include "client/RecordRelease.h"
#include "client/WireReader.h"

// The first eight rigid-body fields, the labeled markers and the first three trailer fields
// are copied as they stand on the wire.
static_assert(offsetof(sRigidBodySample, qw) - offsetof(sRigidBodySample, id) == 28,
              "id to qw are packed as on the wire");
static_assert(offsetof(sFrameOfMocapData, timecodeSubframe) -
                      offsetof(sFrameOfMocapData, trailerValue) ==
                  8,
              "the trailer fields are packed as on the wire");
static_assert(sizeof(MarkerData) == 12, "a marker is x, y, z");

namespace {

enum class Step { Ok, PastEnd, Refused, NoMemory };

constexpr int kMarkerBytes = 12;
constexpr int kLabeledMarkerBytes = 20;
constexpr int kTrailerBytes = 16;
constexpr int kTrailerReadBytes = 12;

size_t BodyBytes(int markers, bool extras) {
    return extras ? 40 + 20 * static_cast<size_t>(markers) : 36 + 12 * static_cast<size_t>(markers);
}

// Every array has room for nothing: a body without markers touches none of its arrays.
bool Fits(const void* array, size_t bytes) {
    return array != nullptr && (bytes == 0 || record_arrays::Capacity(array) >= bytes);
}

// The rare path of a body whose marker arrays lack room: each is made anew. On no memory the
// body is left with no markers, so its count never outgrows an array.
bool RemakeMarkerArrays(sRigidBodySample& body, size_t count, bool extras) {
    body.markerPositions = record_arrays::Fit(body.markerPositions, count);
    bool made = body.markerPositions != nullptr;
    if (extras) {
        body.markerValuesA = record_arrays::Fit(body.markerValuesA, count);
        body.markerValuesB = record_arrays::Fit(body.markerValuesB, count);
        made = made && body.markerValuesA != nullptr && body.markerValuesB != nullptr;
    }
    if (!made) {
        body.markerCount = 0;
    }
    return made;
}

// Copies `count` (at most 10) elements one by one: small fixed-size copies beat a general one.
template <class T>
void CopyElements(T* to, const char*& from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&to[i], from + sizeof(T) * i, sizeof(T));
    }
    from += sizeof(T) * count;
}

// Decodes one body, in the order of the wire. Below major 2 the per-marker values and the
// extra value are left as they are.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Step
DecodeBody(WireReader& in, bool extras, sRigidBodySample& body) {
    if (!in.Has(36)) {
        return Step::PastEnd;
    }
    const char* from = in.pos;
    std::memcpy(&body.id, from, 32);
    int32_t markers;
    std::memcpy(&markers, from + 32, 4);
    if (static_cast<uint32_t>(markers) > static_cast<uint32_t>(kMaxMarkersPerRigidBody)) {
        return Step::Refused;
    }
    const size_t count = static_cast<size_t>(markers);
    if (!in.Has(BodyBytes(markers, extras))) {
        return Step::PastEnd;
    }
    if (!Fits(body.markerPositions, sizeof(MarkerData) * count) ||
        (extras &&
         (!Fits(body.markerValuesA, 4 * count) || !Fits(body.markerValuesB, 4 * count)))) {
        if (!RemakeMarkerArrays(body, count, extras)) {
            return Step::NoMemory;
        }
    }
    from += 36;
    body.markerCount = markers;
    CopyElements(body.markerPositions, from, count);
    if (extras) {
        CopyElements(body.markerValuesA, from, count);
        CopyElements(body.markerValuesB, from, count);
        std::memcpy(&body.extraValue, from, 4);
        from += 4;
    }
    in.pos = from;
    return Step::Ok;
}

Step DecodeSet(WireReader& in, sMarkerSetSample& set) {
    int32_t count;
    if (!in.ReadText(set.name, sizeof set.name) || !in.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > in.Left() / kMarkerBytes) {
        return Step::PastEnd;
    }
    set.markers = record_arrays::Fit(set.markers, static_cast<size_t>(count));
    if (set.markers == nullptr) {
        set.markerCount = 0;
        return Step::NoMemory;
    }
    in.Copy(set.markers, kMarkerBytes * static_cast<size_t>(count));
    set.markerCount = count;
    return Step::Ok;
}

// The skeleton section exists from protocol 2.1 on, so its segments always carry extras.
Step DecodeSkeleton(WireReader& in, bool extras, sSkeletonSample& skeleton) {
    int32_t id;
    int32_t count;
    if (!in.ReadInt(id) || !in.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > in.Left() / BodyBytes(0, extras)) {
        return Step::PastEnd;
    }
    // A segment array with room is kept (its spare segments stay owned by it); otherwise
    // the old segments and their marker arrays go, and new segments start empty.
    if (record_arrays::CapacityOf(skeleton.rigidBodies) < static_cast<size_t>(count) ||
        skeleton.rigidBodies == nullptr) {
        ReleaseSkeletonSegments(skeleton);
        skeleton.rigidBodies = static_cast<sRigidBodySample*>(
            record_arrays::MakeZeroed(sizeof(sRigidBodySample) * static_cast<size_t>(count)));
        if (skeleton.rigidBodies == nullptr) {
            return Step::NoMemory;
        }
    }
    skeleton.id = id;
    skeleton.rigidBodyCount = count;
    for (int i = 0; i < count; ++i) {
        const Step step = DecodeBody(in, extras, skeleton.rigidBodies[i]);
        if (step != Step::Ok) {
            return step;
        }
    }
    return Step::Ok;
}

// Reads a count and checks it against a fixed capacity; the message is traced when it is
// out of range.
bool ReadBoundedCount(WireReader& in, int capacity, const char* message, int32_t& count,
                      Step& step) {
    if (!in.ReadInt(count)) {
        step = Step::PastEnd;
        return false;
    }
    if (count < 0 || count > capacity) {
        TraceClient(3, message);
        step = Step::Refused;
        return false;
    }
    return true;
}

Step DecodeSections(WireReader& in, PalluxProtocol protocol, sFrameOfMocapData& frame) {
    const bool extras = protocol.HasRigidBodyExtras();
    int32_t count;
    Step step = Step::Ok;

    if (!in.ReadInt(frame.frameNumber)) {
        return Step::PastEnd;
    }

    if (!ReadBoundedCount(in, kMaxMarkerSets, "[Client] model count out of range error.", count,
                          step)) {
        return step;
    }
    frame.markerSetCount = count;
    for (int i = 0; i < count; ++i) {
        if ((step = DecodeSet(in, frame.markerSets[i])) != Step::Ok) {
            return step;
        }
    }

    // A count of 0 or less keeps the earlier array.
    if (!in.ReadInt(count)) {
        return Step::PastEnd;
    }
    if (count > 0) {
        if (static_cast<size_t>(count) > in.Left() / kMarkerBytes) {
            return Step::PastEnd;
        }
        frame.looseMarkers = record_arrays::Fit(frame.looseMarkers, static_cast<size_t>(count));
        if (frame.looseMarkers == nullptr) {
            frame.looseMarkerCount = 0;
            return Step::NoMemory;
        }
        in.Copy(frame.looseMarkers, kMarkerBytes * static_cast<size_t>(count));
    }
    frame.looseMarkerCount = count > 0 ? count : 0;

    if (!ReadBoundedCount(in, kMaxRigidBodies, "[Client] rigid body count out of range error.",
                          count, step)) {
        return step;
    }
    frame.rigidBodyCount = count;
    for (int i = 0; i < count; ++i) {
        if ((step = DecodeBody(in, extras, frame.rigidBodies[i])) != Step::Ok) {
            return step;
        }
    }

    if (protocol.HasSkeletons()) {
        if (!ReadBoundedCount(in, kMaxSkeletons, "[Client] skeleton count out of range error.",
                              count, step)) {
            return step;
        }
        frame.skeletonCount = count;
        for (int i = 0; i < count; ++i) {
            if ((step = DecodeSkeleton(in, extras, frame.skeletons[i])) != Step::Ok) {
                return step;
            }
        }
    }

    if (protocol.HasLabeledMarkers()) {
        if (!ReadBoundedCount(in, kMaxLabeledMarkers,
                              "[Client] labeled marker count out of range error.", count, step)) {
            return step;
        }
        if (!in.Copy(frame.labeledMarkers, kLabeledMarkerBytes * static_cast<size_t>(count))) {
            return Step::PastEnd;
        }
        frame.labeledMarkerCount = count;
    }

    // The trailer's last field is counted but not read.
    if (!in.Has(kTrailerBytes)) {
        return Step::PastEnd;
    }
    in.Copy(&frame.trailerValue, kTrailerReadBytes);
    in.Skip(kTrailerBytes - kTrailerReadBytes);
    return Step::Ok;
}

}  // namespace

int ClientCore::DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame) {
    if (payload == nullptr || frame == nullptr) {
        return 1;
    }
    WireReader in{payload, payload + (nDataBytes > 0 ? nDataBytes : 0)};
    switch (DecodeSections(in, DecodingProtocol(), *frame)) {
        case Step::Ok:
            return static_cast<int>(in.pos - payload);
        case Step::PastEnd:
            TraceClient(3, "[Client] Packet data bytes exceeded.");
            return 1;
        case Step::Refused:
        case Step::NoMemory:
            break;
    }
    return 1;
}

int ClientCore::DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet) {
    WireReader in{pos, end};
    if (DecodeSet(in, markerSet) != Step::Ok) {
        return 0;
    }
    const int bytes = static_cast<int>(in.pos - pos);
    pos = in.pos;
    return bytes;
}

int ClientCore::DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body) {
    WireReader in{pos, end};
    if (DecodeBody(in, DecodingProtocol().HasRigidBodyExtras(), body) != Step::Ok) {
        return 1;
    }
    const int bytes = static_cast<int>(in.pos - pos);
    pos = in.pos;
    return bytes;
}

PalluxProtocol ClientCore::DecodingProtocol() const {
    // The command listener stores a ping reply's version while the data listener decodes.
    std::lock_guard<std::mutex> lock(stateLock);
    return PalluxProtocol{serverDescription.protocolVer[0], serverDescription.protocolVer[1]};
}
