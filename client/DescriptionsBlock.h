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

}  // namespace ostra::client
