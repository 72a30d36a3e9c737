// How an engine keeps the descriptions records it made: each record shares one block with
// its private copy of the payload (which the marker names point into), and the blocks form a
// chain, newest first, that the engine releases when it goes.
#pragma once

#include "client/PalluxRecords.h"

namespace ostra::client {

struct DescriptionsBlock {
    DescriptionsBlock* older;
    sDataDescriptions record;
    // The payload copy follows the block.
    char* PayloadCopy() { return reinterpret_cast<char*>(this + 1); }
};

// A zero-filled block with room for a payload copy of `payloadBytes`, or none.
DescriptionsBlock* MakeDescriptionsBlock(int payloadBytes);

// Releases the block, every definition of its record and their marker-name arrays.
void ReleaseDescriptionsBlock(DescriptionsBlock* block);

// The block a record of DecodeDataDescriptions lives in.
DescriptionsBlock* BlockOf(sDataDescriptions* record);

// The records an owner keeps until it goes: records handed out stay valid until then.
class DescriptionsKept {
public:
    DescriptionsKept() = default;
    ~DescriptionsKept() { ReleaseAll(); }
    DescriptionsKept(const DescriptionsKept&) = delete;
    DescriptionsKept& operator=(const DescriptionsKept&) = delete;

    // Takes a record DecodeDataDescriptions made (none is ignored); it becomes the newest.
    sDataDescriptions* Keep(sDataDescriptions* record);
    // Releases the record when it is the newest kept, which nobody took.
    void DiscardNewest(sDataDescriptions* record);
    void ReleaseAll();

private:
    DescriptionsBlock* newest_ = nullptr;
};

}  // namespace ostra::client
