// Decoding of PLX_FRAME_OF_DATA payloads into sFrameOfMocapData.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/ClientTrace.h"
#include "client/Decoders.h"
#include "client/MarkerBlock.h"
#include "client/RecordArrays.h"
#include "client/RecordRelease.h"
#include "client/WireReader.h"

using namespace ostra::client;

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

constexpr size_t kBodyFixedBytes = 36;  // id to qw and the marker count

template <bool kExtras>
constexpr size_t BodyBytes(size_t markers) {
    return kExtras ? kBodyFixedBytes + 4 + 20 * markers : kBodyFixedBytes + 12 * markers;
}

// What a body's marker pointers hold before it is decoded: anything a decode may leave
// (free bodies), or always a block, its value pointers within it (skeleton segments, whose
// arrays start with every segment on the empty block and are only decoded with extras).
enum class Held { Any, Block };

#if defined(__GNUC__)
#define OSTRA_ALWAYS_INLINE __attribute__((always_inline)) inline
#define OSTRA_NEVER_INLINE __attribute__((noinline))
#define OSTRA_LIKELY(condition) __builtin_expect(!!(condition), 1)
#else
#define OSTRA_LIKELY(condition) (condition)
#define OSTRA_ALWAYS_INLINE inline
#define OSTRA_NEVER_INLINE
#endif

// True when `values` lies in `block`'s own arrays.
bool HoldsValues(MarkerData* block, const uint32_t* values) {
    if (block == nullptr || block == marker_block::Empty() || values == nullptr) {
        return false;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(values);
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    return at >= begin && at < begin + marker_block::BlockBytes(marker_block::Capacity(block));
}

// A block for `count` markers in place of the body's, or none when memory runs out (the body
// then keeps its block and has no markers, so its count never outgrows its arrays). A body
// without markers shares the empty block.
MarkerData* ReplaceBlock(sRigidBodySample& body, size_t count) {
    MarkerData* block = count > 0 ? marker_block::Make(count) : marker_block::Empty();
    if (block == nullptr) {
        body.markerCount = 0;
    }
    return block;
}

// The rare path of a body with extras whose block is not one exactly full for its count: it
// has none yet, too little room, more room than its count (a count that changed), or values
// left elsewhere by a decode below major 2. Afterwards the body's value pointers lie in its
// block at the places its capacity gives. Result: the capacity, or -1 when memory runs out.
OSTRA_NEVER_INLINE long PlaceArrays(sRigidBodySample& body, size_t count) {
    MarkerData* block = body.markerPositions;
    if (block == nullptr || marker_block::Capacity(block) < count) {
        MarkerData* made = ReplaceBlock(body, count);
        if (made == nullptr) {
            return -1;
        }
        marker_block::Release(block);
        body.markerPositions = block = made;
    } else if (block != marker_block::Empty()) {
        marker_block::ReleaseAdopted(block);  // the values move here
    }
    const size_t capacity = marker_block::Capacity(block);
    body.markerValuesA = marker_block::ValuesA(block, capacity);
    body.markerValuesB = marker_block::ValuesB(block, capacity);
    return static_cast<long>(capacity);
}

// The rare path of positions decoded alone (below major 2) that do not fit the body's block.
// The values stay where they are: a block that holds them is adopted by the new one, a block
// that adopted them hands them on.
OSTRA_NEVER_INLINE MarkerData* PlacePositions(sRigidBodySample& body, size_t count) {
    MarkerData* block = body.markerPositions;
    MarkerData* made = ReplaceBlock(body, count);
    if (made == nullptr) {
        return nullptr;
    }
    if (block != nullptr && block != marker_block::Empty()) {
        marker_block::Header* header = marker_block::HeaderOf(block);
        if (HoldsValues(block, body.markerValuesA)) {
            marker_block::Adopt(made, block);
        } else {
            if (header->adopted != nullptr && made != marker_block::Empty()) {
                marker_block::Adopt(made, header->adopted);
                header->adopted = nullptr;
            }
            marker_block::Release(block);
        }
    }
    body.markerPositions = made;
    return made;
}

// The rare path of a body whose bytes end before its smallest size: the fixed part is read
// where it is there, and a count out of range still refuses the body first.
OSTRA_NEVER_INLINE Step DecodeShortBody(size_t left, const char* pos, sRigidBodySample& body) {
    if (left < kBodyFixedBytes) {
        return Step::PastEnd;
    }
    std::memcpy(&body.id, pos, 32);
    int32_t markers;
    std::memcpy(&markers, pos + 32, 4);
    if (static_cast<uint32_t>(markers) > static_cast<uint32_t>(kMaxMarkersPerRigidBody)) {
        return Step::Refused;
    }
    return Step::PastEnd;
}

// The part of a body after its fixed part, once its count N is known: every size is fixed
// here, so each copy is a few moves, and the next body's place follows from the branch
// taken on the count rather than from arithmetic on it. The caller has checked the bytes of
// a body without markers.
template <bool kExtras, Held kHeld, bool kRoomy, size_t N>
OSTRA_ALWAYS_INLINE Step DecodeMarkers(const char*& pos, size_t left, sRigidBodySample& body) {
    constexpr size_t kBytes = BodyBytes<kExtras>(N);
    // A block already in place, as every segment without markers has, needs nothing done.
    constexpr bool kPlaced = kHeld == Held::Block && N == 0;
    if (!kRoomy && N > 0 && left < kBytes) {
        return Step::PastEnd;
    }
    const char* from = pos + kBodyFixedBytes;
    MarkerData* block = body.markerPositions;
    if (kExtras) {
        // A block exactly full for N, its values in place: the arrays lie as on the wire.
        const bool full =
            kPlaced || (N > 0 ? block != nullptr && marker_block::Capacity(block) == N &&
                                    body.markerValuesA == marker_block::ValuesA(block, N)
                              : block != nullptr && body.markerValuesA != nullptr);
        if (OSTRA_LIKELY(full)) {
            if (N > 0) {
                std::memcpy(block, from, marker_block::ArraysBytes(N));
            }
        } else {
            const long capacity = PlaceArrays(body, N);
            if (capacity < 0) {
                return Step::NoMemory;
            }
            block = body.markerPositions;
            if (N > 0) {
                std::memcpy(block, from, sizeof(MarkerData) * N);
                std::memcpy(body.markerValuesA, from + sizeof(MarkerData) * N, 4 * N);
                std::memcpy(body.markerValuesB, from + (sizeof(MarkerData) + 4) * N, 4 * N);
            }
        }
        std::memcpy(&body.extraValue, from + 20 * N, 4);
    } else {
        if (N > 0 ? block == nullptr || marker_block::Capacity(block) < N : block == nullptr) {
            if ((block = PlacePositions(body, N)) == nullptr) {
                return Step::NoMemory;
            }
        }
        if (N > 0) {
            std::memcpy(block, from, sizeof(MarkerData) * N);
        }
    }
    body.markerCount = static_cast<int>(N);
    pos += kBytes;
    return Step::Ok;
}

// Bytes left before a body that spare it every check: the largest body.
constexpr size_t kRoomyBytes = BodyBytes<true>(kMaxMarkersPerRigidBody);

// Decodes one body, in the order of the wire: the fixed part is stored, then the count is
// checked and the whole body is checked once against the bytes left; kRoomy when the caller
// knows that the largest body fits. Without extras (below major 2) the per-marker values and
// the extra value are left as they are.
template <bool kExtras, Held kHeld, bool kRoomy>
OSTRA_ALWAYS_INLINE Step DecodeBody(const char*& pos, const char* end, sRigidBodySample& body) {
    const size_t left = kRoomy ? kRoomyBytes : static_cast<size_t>(end - pos);
    if (!kRoomy && left < BodyBytes<kExtras>(0)) {
        return DecodeShortBody(left, pos, body);
    }
    std::memcpy(&body.id, pos, 32);
    int32_t markers;
    std::memcpy(&markers, pos + 32, 4);
    // Segments mostly carry no markers.
    if (kHeld == Held::Block && OSTRA_LIKELY(markers == 0)) {
        return DecodeMarkers<kExtras, kHeld, kRoomy, 0>(pos, left, body);
    }
    static_assert(kMaxMarkersPerRigidBody == 10, "one case for each marker count");
    switch (markers) {
        case 0:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 0>(pos, left, body);
        case 1:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 1>(pos, left, body);
        case 2:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 2>(pos, left, body);
        case 3:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 3>(pos, left, body);
        case 4:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 4>(pos, left, body);
        case 5:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 5>(pos, left, body);
        case 6:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 6>(pos, left, body);
        case 7:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 7>(pos, left, body);
        case 8:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 8>(pos, left, body);
        case 9:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 9>(pos, left, body);
        case 10:
            return DecodeMarkers<kExtras, kHeld, kRoomy, 10>(pos, left, body);
        default:
            return Step::Refused;  // more than 10, or negative
    }
}

template <bool kExtras, Held kHeld>
Step DecodeBodies(WireReader& in, sRigidBodySample* bodies, int count) {
    const char* pos = in.pos;
    const char* const end = in.end;
    Step step = Step::Ok;
    int i = 0;
    // While the largest body fits in what is left, no body needs its bytes checked.
    if (in.Left() >= kRoomyBytes) {
        const char* const roomy = end - kRoomyBytes;
        for (; i < count && pos <= roomy; ++i) {
            if ((step = DecodeBody<kExtras, kHeld, true>(pos, end, bodies[i])) != Step::Ok) {
                in.pos = pos;
                return step;
            }
        }
    }
    for (; i < count; ++i) {
        if ((step = DecodeBody<kExtras, kHeld, false>(pos, end, bodies[i])) != Step::Ok) {
            break;
        }
    }
    in.pos = pos;
    return step;
}

// A new segment array: every segment holds the empty block, as DecodeBody<true, Held::Block>
// expects.
sRigidBodySample* MakeSegments(size_t count) {
    auto* segments =
        static_cast<sRigidBodySample*>(record_arrays::MakeZeroed(sizeof(sRigidBodySample) * count));
    if (segments != nullptr) {
        MarkerData* empty = marker_block::Empty();
        for (size_t i = 0; i < count; ++i) {
            segments[i].markerPositions = empty;
            segments[i].markerValuesA = marker_block::ValuesA(empty, 0);
            segments[i].markerValuesB = marker_block::ValuesB(empty, 0);
        }
    }
    return segments;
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
Step DecodeSkeleton(WireReader& in, sSkeletonSample& skeleton) {
    int32_t id;
    int32_t count;
    if (!in.ReadInt(id) || !in.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > in.Left() / BodyBytes<true>(0)) {
        return Step::PastEnd;
    }
    // A segment array with room is kept (its spare segments stay owned by it); otherwise
    // the old segments and their marker arrays go, and new segments start empty.
    if (record_arrays::CapacityOf(skeleton.rigidBodies) < static_cast<size_t>(count) ||
        skeleton.rigidBodies == nullptr) {
        ReleaseSkeletonSegments(skeleton);
        skeleton.rigidBodies = MakeSegments(static_cast<size_t>(count));
        if (skeleton.rigidBodies == nullptr) {
            return Step::NoMemory;
        }
    }
    skeleton.id = id;
    skeleton.rigidBodyCount = count;
    return DecodeBodies<true, Held::Block>(in, skeleton.rigidBodies, count);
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

// The layout that depends on the version is known for the whole payload: bodies carry the
// extras from major 2 on.
template <bool kExtras>
Step DecodeSections(WireReader& in, PalluxProtocol protocol, sFrameOfMocapData& frame) {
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
    if ((step = DecodeBodies<kExtras, Held::Any>(in, frame.rigidBodies, count)) != Step::Ok) {
        return step;
    }

    if (protocol.HasSkeletons()) {
        if (!ReadBoundedCount(in, kMaxSkeletons, "[Client] skeleton count out of range error.",
                              count, step)) {
            return step;
        }
        frame.skeletonCount = count;
        for (int i = 0; i < count; ++i) {
            if ((step = DecodeSkeleton(in, frame.skeletons[i])) != Step::Ok) {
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

namespace ostra::client {

int DecodeFrame(PalluxProtocol protocol, const char* payload, int nDataBytes,
                sFrameOfMocapData* frame) {
    if (payload == nullptr || frame == nullptr) {
        return 1;
    }
    WireReader in{payload, payload + (nDataBytes > 0 ? nDataBytes : 0)};
    const Step step = protocol.HasRigidBodyExtras() ? DecodeSections<true>(in, protocol, *frame)
                                                    : DecodeSections<false>(in, protocol, *frame);
    switch (step) {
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

int DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet) {
    WireReader in{pos, end};
    if (DecodeSet(in, markerSet) != Step::Ok) {
        return 0;
    }
    const int bytes = static_cast<int>(in.pos - pos);
    pos = in.pos;
    return bytes;
}

int DecodeRigidBody(PalluxProtocol protocol, const char*& pos, const char* end,
                    sRigidBodySample& body) {
    const char* at = pos;
    const Step step = protocol.HasRigidBodyExtras()
                          ? DecodeBody<true, Held::Any, false>(at, end, body)
                          : DecodeBody<false, Held::Any, false>(at, end, body);
    if (step != Step::Ok) {
        return 1;
    }
    const int bytes = static_cast<int>(at - pos);
    pos = at;
    return bytes;
}

}  // namespace ostra::client
