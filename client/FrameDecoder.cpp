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

// Copies `count` per-marker values into a fitting array; on no memory the body is left with
// no markers so its count never outgrows an array.
template <class T>
bool FitAndCopy(T*& array, int count, WireReader& in, sRigidBodySample& body) {
    array = record_arrays::Fit(array, static_cast<size_t>(count));
    if (array == nullptr) {
        body.markerCount = 0;
        return false;
    }
    in.Copy(array, sizeof(T) * static_cast<size_t>(count));
    return true;
}

Step DecodeBody(WireReader& in, bool extras, sRigidBodySample& body) {
    if (!in.Has(36)) {
        return Step::PastEnd;
    }
    std::memcpy(&body.id, in.pos, 32);
    int32_t count;
    std::memcpy(&count, in.pos + 32, 4);
    if (static_cast<uint32_t>(count) > static_cast<uint32_t>(kMaxMarkersPerRigidBody)) {
        return Step::Refused;
    }
    if (!in.Has(BodyBytes(count, extras))) {
        return Step::PastEnd;
    }
    in.pos += 36;
    if (!FitAndCopy(body.markerPositions, count, in, body)) {
        return Step::NoMemory;
    }
    body.markerCount = count;
    if (extras) {
        if (!FitAndCopy(body.markerValuesA, count, in, body) ||
            !FitAndCopy(body.markerValuesB, count, in, body)) {
            return Step::NoMemory;
        }
        in.Copy(&body.extraValue, 4);
    }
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
    return PalluxProtocol{serverDescription.protocolVer[0], serverDescription.protocolVer[1]};
}
