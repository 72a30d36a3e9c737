#include "client/RecordRelease.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "client/Decoders.h"
#include "client/DescriptionsBlock.h"
#include "client/MarkerBlock.h"
#include "client/RecordArrays.h"

using namespace ostra::client;

namespace ostra::client {

namespace {

// The per-marker values live in the positions' block.
void ReleaseBodyArrays(sRigidBodySample& body) {
    marker_block::Release(body.markerPositions);
}

}  // namespace

void ReleaseSkeletonSegments(sSkeletonSample& skeleton) {
    // Taken from the array's own size, not rigidBodyCount, since slots past the count can still
    // own markers; a null array gives 0 and skips the loop.
    const size_t capacity = record_arrays::CapacityOf(skeleton.rigidBodies);
    for (size_t i = 0; i < capacity; ++i) {
        ReleaseBodyArrays(skeleton.rigidBodies[i]);
    }
    record_arrays::Release(skeleton.rigidBodies);
    skeleton.rigidBodies = nullptr;
    skeleton.rigidBodyCount = 0;
}

// Slots beyond the counts may still hold arrays of earlier frames, so every slot is visited.
void ReleaseFrameArrays(sFrameOfMocapData& frame) {
    for (sMarkerSetSample& set : frame.markerSets) {
        record_arrays::Release(set.markers);
    }
    record_arrays::Release(frame.looseMarkers);
    for (sRigidBodySample& body : frame.rigidBodies) {
        ReleaseBodyArrays(body);
    }
    for (sSkeletonSample& skeleton : frame.skeletons) {
        ReleaseSkeletonSegments(skeleton);
    }
}

void ClearFrame(sFrameOfMocapData& frame) {
    ReleaseFrameArrays(frame);
    std::memset(&frame, 0, sizeof frame);
}

DescriptionsBlock* MakeDescriptionsBlock(int payloadBytes) {
    const size_t bytes = sizeof(DescriptionsBlock) + static_cast<size_t>(payloadBytes);
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        // Only the fixed part is zeroed, so untouched entries have a null def; the payload bytes
        // stay uninitialised.
        std::memset(block, 0, sizeof(DescriptionsBlock));
    }
    return static_cast<DescriptionsBlock*>(block);
}

// Every entry is visited: a record that failed part-way may hold a definition in the entry
// it was decoding, beyond its count.
void ReleaseDescriptionsBlock(DescriptionsBlock* block) {
    if (block == nullptr) {
        return;
    }
    for (sDescriptionEntry& entry : block->record.entries) {
        // The name table is a separate new[] array reached through the definition, so it goes
        // first.
        if (entry.def != nullptr && entry.type == DESC_MARKER_SET) {
            delete[] static_cast<sMarkerSetDef*>(entry.def)->markerNames;
        }
        std::free(entry.def);
    }
    std::free(block);
}

DescriptionsBlock* BlockOf(sDataDescriptions* record) {
    // The record is the block's second member: the block starts that far before it.
    return reinterpret_cast<DescriptionsBlock*>(reinterpret_cast<char*>(record) -
                                                offsetof(DescriptionsBlock, record));
}

void ReleaseDescriptions(sDataDescriptions* record) {
    if (record != nullptr) {
        ReleaseDescriptionsBlock(BlockOf(record));
    }
}

sDataDescriptions* DescriptionsKept::Keep(sDataDescriptions* record) {
    if (record != nullptr) {
        DescriptionsBlock* block = BlockOf(record);
        block->older = newest_;
        newest_ = block;
    }
    return record;
}

void DescriptionsKept::DiscardNewest(sDataDescriptions* record) {
    if (record == nullptr || newest_ == nullptr || &newest_->record != record) {
        return;
    }
    DescriptionsBlock* older = newest_->older;
    ReleaseDescriptionsBlock(newest_);
    newest_ = older;
}

void DescriptionsKept::ReleaseAll() {
    while (newest_ != nullptr) {
        DescriptionsBlock* older = newest_->older;
        ReleaseDescriptionsBlock(newest_);
        newest_ = older;
    }
}

}  // namespace ostra::client
