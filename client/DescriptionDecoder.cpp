// Decoding of PLX_MODEL_DEFINITION payloads into sDataDescriptions.
#include <cstdlib>
#include <cstring>
#include <new>

#include "client/ClientTrace.h"
#include "client/Decoders.h"
#include "client/DescriptionsBlock.h"
#include "client/WireReader.h"

using namespace ostra::client;

namespace {

// Turns a model-definition payload into a record that owns all it refers to.
// DecodeDataDescriptions copies the payload behind the record and walks that copy with one
// WireReader, which the helpers move forward entry by entry. No entry carries its length, so each
// helper must consume exactly its own bytes for the next entry to be found. The first outcome
// other than Ok stops the walk, and the whole block is then released rather than returned.
// DecodeRigidBodyDef runs the body decoder alone on a caller's position.
constexpr int kRigidBodyDefFieldBytes = 20;  // id, secondId, x, y, z

template <class T>
T* MakeDef() {
    // Zeroed memory keeps a def that fails half way consistent: its counts are 0 and its
    // marker-name pointer is null until they are set.
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

enum class Outcome { Ok, PastEnd, NoMemory };

bool DecodeBodyDef(WireReader& in, bool named, sRigidBodyDef& def) {
    if (named && !in.ReadText(def.name, sizeof def.name)) {
        return false;
    }
    // One check covers the three copies below: 4 + 4 + 12 = 20 bytes, the last filling x, y and z
    // together.
    if (!in.Has(kRigidBodyDefFieldBytes)) {
        return false;
    }
    in.Copy(&def.id, 4);
    in.Copy(&def.secondId, 4);
    in.Copy(&def.x, 12);
    return true;
}

// Marker names are not copied: each points at its text inside the record's payload copy.
Outcome DecodeMarkerSetDef(WireReader& in, sMarkerSetDef& def) {
    int32_t count;
    // Even an empty name takes one byte, its NUL, so a count above the bytes left cannot be true:
    // 1000 names with 40 bytes left are refused before the array is allocated.
    if (!in.ReadText(def.name, sizeof def.name) || !in.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > in.Left()) {
        return Outcome::PastEnd;
    }
    def.markerNames = new (std::nothrow) char*[static_cast<size_t>(count)];
    if (def.markerNames == nullptr) {
        return Outcome::NoMemory;
    }
    def.markerCount = count;
    for (int i = 0; i < count; ++i) {
        const char* text;
        size_t length;
        if (!in.PassText(text, length)) {
            // Counts just the pointers already set: if the third of 5 names is cut, the count
            // becomes 2.
            def.markerCount = i;
            return Outcome::PastEnd;
        }
        def.markerNames[i] = const_cast<char*>(text);
    }
    return Outcome::Ok;
}

// Bodies beyond the record's 200 are read and passed over, so the next entry is found.
Outcome DecodeSkeletonDef(WireReader& in, bool named, sSkeletonDef& def) {
    int32_t count;
    if (!in.ReadText(def.name, sizeof def.name) || !in.ReadInt(def.id) || !in.ReadInt(count) ||
        count < 0) {
        return Outcome::PastEnd;
    }
    sRigidBodyDef passedOver;
    // The count needs no check against the bytes left, since the first body past the end stops the
    // loop. Of 203 bodies, 200 are stored and three overwrite passedOver in turn.
    for (int i = 0; i < count; ++i) {
        sRigidBodyDef& body = i < kMaxSkeletonRigidBodies ? def.rigidBodies[i] : passedOver;
        if (!DecodeBodyDef(in, named, body)) {
            return Outcome::PastEnd;
        }
    }
    def.rigidBodyCount = count < kMaxSkeletonRigidBodies ? count : kMaxSkeletonRigidBodies;
    return Outcome::Ok;
}

Outcome DecodeEntries(WireReader& in, bool named, sDataDescriptions& record) {
    int32_t count;
    if (!in.ReadInt(count)) {
        return Outcome::PastEnd;
    }
    if (count > kMaxDescriptions) {
        TraceClient(3,
                    "[Client] Model definition holds more than 200 descriptions; "
                    "keeping the first 200.");
        count = kMaxDescriptions;
    }
    for (int i = 0; i < count; ++i) {
        sDescriptionEntry& entry = record.entries[i];
        if (!in.ReadInt(entry.type)) {
            return Outcome::PastEnd;
        }
        Outcome outcome = Outcome::Ok;
        switch (entry.type) {
            case DESC_MARKER_SET: {
                sMarkerSetDef* def = MakeDef<sMarkerSetDef>();
                // Hung on the entry before it is decoded, so the record still reaches it when
                // decoding fails.
                entry.def = def;
                outcome = def ? DecodeMarkerSetDef(in, *def) : Outcome::NoMemory;
                break;
            }
            case DESC_RIGID_BODY: {
                sRigidBodyDef* def = MakeDef<sRigidBodyDef>();
                entry.def = def;
                outcome = !def                             ? Outcome::NoMemory
                          : DecodeBodyDef(in, named, *def) ? Outcome::Ok
                                                           : Outcome::PastEnd;
                break;
            }
            case DESC_SKELETON: {
                sSkeletonDef* def = MakeDef<sSkeletonDef>();
                entry.def = def;
                outcome = def ? DecodeSkeletonDef(in, named, *def) : Outcome::NoMemory;
                break;
            }
            default:
                // No length is carried, so nothing after an unknown entry can be found.
                record.descriptionCount = i + 1;
                return Outcome::Ok;
        }
        if (outcome != Outcome::Ok) {
            return outcome;
        }
        record.descriptionCount = i + 1;
    }
    return Outcome::Ok;
}

}  // namespace

namespace ostra::client {

sDataDescriptions* DecodeDataDescriptions(PalluxProtocol protocol, const char* payload,
                                          int nDataBytes) {
    // A missing payload is decoded as an empty one: reading the entry count fails, so the result
    // is none.
    if (payload == nullptr || nDataBytes < 0) {
        nDataBytes = 0;
    }
    DescriptionsBlock* block = MakeDescriptionsBlock(nDataBytes);
    if (block == nullptr) {
        return nullptr;
    }
    char* copy = block->PayloadCopy();
    if (nDataBytes > 0) {
        std::memcpy(copy, payload, static_cast<size_t>(nDataBytes));
    }
    // Reads the copy and not the caller's buffer, because marker names keep pointing to where they
    // were read.
    WireReader in{copy, copy + nDataBytes};
    const Outcome outcome = DecodeEntries(in, protocol.HasRigidBodyExtras(), block->record);
    if (outcome != Outcome::Ok) {
        if (outcome == Outcome::PastEnd) {
            TraceClient(3, "[Client] Packet data bytes exceeded.");
        }
        ReleaseDescriptionsBlock(block);
        return nullptr;
    }
    return &block->record;
}

int DecodeRigidBodyDef(PalluxProtocol protocol, const char*& pos, const char* end,
                       sRigidBodyDef& def) {
    // A reader of its own leaves pos where it was on failure, though def may already hold the new
    // name.
    WireReader in{pos, end};
    if (!DecodeBodyDef(in, protocol.HasRigidBodyExtras(), def)) {
        return 0;
    }
    const int bytes = static_cast<int>(in.pos - pos);
    pos = in.pos;
    return bytes;
}

}  // namespace ostra::client
