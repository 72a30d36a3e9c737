// Class identifiers of host objects: two 32-bit words.
#pragma once

#include <cstdint>

struct ClassIdent {
    uint32_t partA;
    uint32_t partB;

    constexpr bool operator==(const ClassIdent& b) const {
        return partA == b.partA && partB == b.partB;
    }
    constexpr bool operator!=(const ClassIdent& b) const { return !(*this == b); }
};
