#include "client/MarkerBlock.h"

#include <cstdlib>

namespace marker_block {
// Only ever read, as zero markers.
EmptyStorage emptyStorage;

MarkerData* Make() {
    return static_cast<MarkerData*>(std::malloc(kBytes));
}

void Release(MarkerData* block) {
    if (block != Empty()) {
        std::free(block);
    }
}

}  // namespace marker_block
