// Fuzzes DecodeFrame: every chunk of the input is decoded into the same frame record,
// then the record is walked: every count must lie within the array it describes (ASan
// catches a read beyond one) and every name must end inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/client/FuzzInput.h"
#include "tests/client/TestDecoder.h"

namespace {

volatile float sink;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ReadPoints(const MarkerData* points, int count) {
    Require(count >= 0);
    Require(count == 0 || points != nullptr);
    for (int i = 0; i < count; ++i) {
        sink = points[i][0] + points[i][1] + points[i][2];
    }
}

void ReadValues(const uint32_t* values, int count) {
    Require(count == 0 || values != nullptr);
    for (int i = 0; i < count; ++i) {
        sink = static_cast<float>(values[i]);
    }
}

// The per-marker values describe markerCount only where the body was last written with
// them; segments always are.
void ReadBody(const sRigidBodySample& body, bool withValues) {
    Require(body.markerCount >= 0 && body.markerCount <= kMaxMarkersPerRigidBody);
    ReadPoints(body.markerPositions, body.markerCount);
    if (withValues) {
        ReadValues(body.markerValuesA, body.markerCount);
        ReadValues(body.markerValuesB, body.markerCount);
    }
}

void WalkFrame(const sFrameOfMocapData& frame, bool bodiesWithValues) {
    Require(frame.markerSetCount >= 0 && frame.markerSetCount <= kMaxMarkerSets);
    for (int i = 0; i < frame.markerSetCount; ++i) {
        Require(std::memchr(frame.markerSets[i].name, 0, kMaxNameLength) != nullptr);
        ReadPoints(frame.markerSets[i].markers, frame.markerSets[i].markerCount);
    }
    ReadPoints(frame.looseMarkers, frame.looseMarkerCount);
    Require(frame.rigidBodyCount >= 0 && frame.rigidBodyCount <= kMaxRigidBodies);
    for (int i = 0; i < frame.rigidBodyCount; ++i) {
        ReadBody(frame.rigidBodies[i], bodiesWithValues);
    }
    Require(frame.skeletonCount >= 0 && frame.skeletonCount <= kMaxSkeletons);
    for (int s = 0; s < frame.skeletonCount; ++s) {
        const sSkeletonSample& skeleton = frame.skeletons[s];
        Require(skeleton.rigidBodyCount >= 0);
        Require(skeleton.rigidBodyCount == 0 || skeleton.rigidBodies != nullptr);
        for (int i = 0; i < skeleton.rigidBodyCount; ++i) {
            ReadBody(skeleton.rigidBodies[i], true);
        }
    }
    Require(frame.labeledMarkerCount >= 0 && frame.labeledMarkerCount <= kMaxLabeledMarkers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One decoder for the whole run; clearing its record after each input returns it to its
    // state as made, so every input starts alike and an array the decoders lost shows as a
    // leak of that input.
    static ostra::client::TestDecoder* const decoder = ostra::client::MakeDecoder(0, 0).release();
    for (const ostra::client::FuzzChunk& chunk : ostra::client::SplitFuzzInput(data, size)) {
        decoder->SetProtocol(chunk.major, chunk.minor);
        if (chunk.clearFirst) {
            ostra::client::ClearFrame(decoder->Stream());
        }
        // A buffer of exactly the chunk's bytes, so a read beyond them is caught.
        const std::vector<char> payload(chunk.payload, chunk.payload + chunk.size);
        const int result = decoder->Decode(payload);
        Require(result == 1 || (result >= 32 && static_cast<size_t>(result) <= chunk.size));
        WalkFrame(decoder->Stream(), result != 1 && chunk.major >= 2);
    }
    ostra::client::ClearFrame(decoder->Stream());
    return 0;
}
