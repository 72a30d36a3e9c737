// Records of a packed frame (PalluxC.h) made as a binding's own objects, through the functions
// its run-time hands over.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/PalluxC.h"

namespace {

// Where each block of a packed frame lies, once the frame's bytes are known to hold them all.
struct Layout {
    sPackedFrameHead head;
    std::size_t bodiesAt;
    std::size_t countsAt;
    std::size_t markersAt;
    std::size_t labeledAt;
    int bodies;
};

template <typename T>
T Read(const unsigned char* bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);  // a frame's bytes need not be aligned
    return value;
}

bool Locate(const void* frame, int frameBytes, Layout& out) {
    if (frame == nullptr || frameBytes < static_cast<int>(sizeof(sPackedFrameHead)))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(frame);
    const sPackedFrameHead head = Read<sPackedFrameHead>(bytes, 0);
    if (head.rigidBodyCount < 0 || head.skeletonCount < 0 || head.segmentCount < 0 ||
        head.labeledMarkerCount < 0 || head.markerCount < 0)
        return false;
    // 64-bit sums of 31-bit counts times small sizes: no overflow before the comparison, and
    // after it every count and offset fits the frame's int-sized length.
    const std::uint64_t bodies = static_cast<std::uint64_t>(head.rigidBodyCount) +
                                 static_cast<std::uint64_t>(head.segmentCount);
    const std::uint64_t bodiesAt =
        sizeof head + sizeof(sPackedSkeleton) * static_cast<std::uint64_t>(head.skeletonCount);
    const std::uint64_t countsAt = bodiesAt + sizeof(sPackedBody) * bodies;
    const std::uint64_t markersAt = countsAt + sizeof(int) * bodies;
    const std::uint64_t labeledAt =
        markersAt + sizeof(float) * 3 * static_cast<std::uint64_t>(head.markerCount);
    const std::uint64_t end =
        labeledAt + sizeof(sPackedMarker) * static_cast<std::uint64_t>(head.labeledMarkerCount);
    if (end > static_cast<std::uint64_t>(frameBytes))
        return false;
    out = Layout{head,
                 static_cast<std::size_t>(bodiesAt),
                 static_cast<std::size_t>(countsAt),
                 static_cast<std::size_t>(markersAt),
                 static_cast<std::size_t>(labeledAt),
                 static_cast<int>(bodies)};
    return true;
}

// The run-time's functions, and the one argument tuple that every record of a call is made
// from. Whoever calls them releases what they made when a later step fails.
class Maker {
public:
    explicit Maker(const sPackedRecordMaker& m) : m_(m) {}

    void* Tuple(std::ptrdiff_t size) { return m_.newTuple(size); }
    void* Int(long value) { return m_.newInt(value); }
    void* Float(double value) { return m_.newFloat(value); }
    // Stores item at index of tuple; false (the item released) when the item or the store
    // failed.
    bool Set(void* tuple, std::ptrdiff_t index, void* item) {
        return item != nullptr && m_.setItem(tuple, index, item) == 0;
    }
    void Release(void* object) {
        if (object != nullptr)
            m_.release(object);
    }
    // A new tuple of size items: the int *id first where given, then the n values; any items
    // after them are the caller's to store. Null (nothing left made) when a step failed.
    void* Fields(std::ptrdiff_t size, const float* values, int n, const int* id = nullptr) {
        void* fields = m_.newTuple(size);
        if (fields == nullptr)
            return nullptr;
        std::ptrdiff_t at = 0;
        bool made = id == nullptr || Set(fields, at++, Int(*id));
        for (int v = 0; v < n && made; ++v)
            made = Set(fields, at++, Float(values[v]));
        if (!made) {
            m_.release(fields);
            return nullptr;
        }
        return fields;
    }
    // A record of type made from fields (released here, whatever happens).
    void* Record(void* type, void* fields) {
        if (fields == nullptr)
            return nullptr;
        if (arguments_ == nullptr && (arguments_ = m_.newTuple(1)) == nullptr) {
            m_.release(fields);
            return nullptr;
        }
        // The one-argument tuple is reused: the record's maker keeps no reference to it, so
        // storing the next fields releases the last ones.
        if (m_.setItem(arguments_, 0, fields) != 0)
            return nullptr;
        return m_.newRecord(type, arguments_, nullptr);
    }
    ~Maker() { Release(arguments_); }

private:
    const sPackedRecordMaker& m_;
    void* arguments_ = nullptr;
};

bool Usable(const sPackedRecordMaker* maker) {
    return maker != nullptr && maker->newInt != nullptr && maker->newFloat != nullptr &&
           maker->newTuple != nullptr && maker->setItem != nullptr && maker->newRecord != nullptr &&
           maker->addRef != nullptr && maker->release != nullptr;
}

// What is handed back for bytes that are not a packed frame: otherwise, a reference of its own.
void* Otherwise(const sPackedRecordMaker& maker, void* otherwise) {
    if (otherwise != nullptr)
        maker.addRef(otherwise);
    return otherwise;
}

// The (x, y, z) tuples of count markers from at.
void* Points(Maker& make, const unsigned char* bytes, std::size_t at, int count) {
    void* points = make.Tuple(count);
    if (points == nullptr)
        return nullptr;
    for (int k = 0; k < count; ++k, at += sizeof(float) * 3) {
        const float xyz[3] = {Read<float>(bytes, at), Read<float>(bytes, at + sizeof(float)),
                              Read<float>(bytes, at + sizeof(float) * 2)};
        if (!make.Set(points, k, make.Fields(3, xyz, 3))) {
            make.Release(points);
            return nullptr;
        }
    }
    return points;
}

void* Body(Maker& make, void* type, const sPackedBody& b, void* markers) {
    const float pose[7] = {b.x, b.y, b.z, b.qx, b.qy, b.qz, b.qw};
    void* fields = make.Fields(9, pose, 7, &b.id);
    if (fields == nullptr) {
        make.Release(markers);
        return nullptr;
    }
    if (!make.Set(fields, 8, markers)) {
        make.Release(fields);
        return nullptr;
    }
    return make.Record(type, fields);
}

}  // namespace

extern "C" {

void* PalluxClient_MakePackedBodies(const sPackedRecordMaker* maker, const void* frame,
                                    int frameBytes, int first, int count, void* bodyType,
                                    void* otherwise) {
    if (!Usable(maker))
        return nullptr;
    Layout at{};
    if (bodyType == nullptr || !Locate(frame, frameBytes, at) || first < 0 || count < 0 ||
        first > at.bodies || count > at.bodies - first)
        return Otherwise(*maker, otherwise);
    const auto* bytes = static_cast<const unsigned char*>(frame);
    // Where the first body's markers start: the counts of the bodies before it, each of them
    // and their sum up to the last body asked for checked against the frame's marker count.
    std::int64_t marker = 0;
    std::int64_t through = 0;
    for (int i = 0; i < first + count; ++i) {
        const int n = Read<int>(bytes, at.countsAt + sizeof(int) * i);
        if (n < 0 || (through += n) > at.head.markerCount)
            return Otherwise(*maker, otherwise);
        if (i < first)
            marker = through;
    }
    Maker make(*maker);
    void* bodies = make.Tuple(count);
    if (bodies == nullptr)
        return nullptr;
    std::size_t markerAt = at.markersAt + sizeof(float) * 3 * static_cast<std::size_t>(marker);
    for (int i = 0; i < count; ++i) {
        const int body = first + i;
        const int n = Read<int>(bytes, at.countsAt + sizeof(int) * body);
        void* markers = Points(make, bytes, markerAt, n);
        markerAt += sizeof(float) * 3 * static_cast<std::size_t>(n);
        void* record =
            markers == nullptr
                ? nullptr
                : Body(make, bodyType,
                       Read<sPackedBody>(bytes, at.bodiesAt + sizeof(sPackedBody) * body), markers);
        if (!make.Set(bodies, i, record)) {
            make.Release(bodies);
            return nullptr;
        }
    }
    return bodies;
}

void* PalluxClient_MakePackedLabeledMarkers(const sPackedRecordMaker* maker, const void* frame,
                                            int frameBytes, void* markerType, void* otherwise) {
    if (!Usable(maker))
        return nullptr;
    Layout at{};
    if (markerType == nullptr || !Locate(frame, frameBytes, at))
        return Otherwise(*maker, otherwise);
    const auto* bytes = static_cast<const unsigned char*>(frame);
    const int count = at.head.labeledMarkerCount;
    Maker make(*maker);
    void* markers = make.Tuple(count);
    if (markers == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        const sPackedMarker m =
            Read<sPackedMarker>(bytes, at.labeledAt + sizeof(sPackedMarker) * i);
        const float xyz[3] = {m.x, m.y, m.z};
        if (!make.Set(markers, i, make.Record(markerType, make.Fields(4, xyz, 3, &m.id)))) {
            make.Release(markers);
            return nullptr;
        }
    }
    return markers;
}

}  // extern "C"
