// Fuzzes DecodeDataDescriptions: every chunk of the input is decoded by the same decoder, and
// every record it made is walked again at the end, after the later ones, so a record that
// depends on anything but its own copy shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/client/FuzzInput.h"
#include "tests/client/TestDecoder.h"

namespace {

volatile size_t sink;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void RequireName(const char* name) {
    Require(std::memchr(name, 0, kMaxNameLength) != nullptr);
}

void WalkRecord(const sDataDescriptions& record) {
    Require(record.descriptionCount >= 0 && record.descriptionCount <= kMaxDescriptions);
    for (int i = 0; i < record.descriptionCount; ++i) {
        const sDescriptionEntry& entry = record.entries[i];
        switch (entry.type) {
            case DESC_MARKER_SET: {
                const auto* set = static_cast<const sMarkerSetDef*>(entry.def);
                Require(set != nullptr);
                RequireName(set->name);
                Require(set->markerCount >= 0);
                for (int m = 0; m < set->markerCount; ++m) {
                    sink = std::strlen(set->markerNames[m]);
                }
                break;
            }
            case DESC_RIGID_BODY:
                Require(entry.def != nullptr);
                RequireName(static_cast<const sRigidBodyDef*>(entry.def)->name);
                break;
            case DESC_SKELETON: {
                const auto* skeleton = static_cast<const sSkeletonDef*>(entry.def);
                Require(skeleton != nullptr);
                RequireName(skeleton->name);
                Require(skeleton->rigidBodyCount >= 0 &&
                        skeleton->rigidBodyCount <= kMaxSkeletonRigidBodies);
                for (int b = 0; b < skeleton->rigidBodyCount; ++b) {
                    RequireName(skeleton->rigidBodies[b].name);
                }
                break;
            }
            default:
                Require(entry.def == nullptr);
                Require(i == record.descriptionCount - 1);  // nothing is read after it
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One decoder for the whole run; releasing its records after each input returns it to its
    // state as made, so every input starts alike and anything the decoder lost shows as a
    // leak of that input.
    static ostra::client::TestDecoder* const decoder = ostra::client::MakeDecoder(0, 0).release();
    std::vector<const sDataDescriptions*> made;
    for (const ostra::client::FuzzChunk& chunk : ostra::client::SplitFuzzInput(data, size)) {
        decoder->SetProtocol(chunk.major, chunk.minor);
        std::vector<char> payload(chunk.payload, chunk.payload + chunk.size);
        const sDataDescriptions* record = decoder->DecodeDefinitions(payload);
        if (!payload.empty()) {
            std::memset(payload.data(), 0xEE, payload.size());  // the receive buffer moves on
        }
        if (record != nullptr) {
            WalkRecord(*record);
            made.push_back(record);
        }
    }
    for (const sDataDescriptions* record : made) {
        WalkRecord(*record);
    }
    decoder->ReleaseAll();
    return 0;
}
