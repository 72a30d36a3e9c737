/*
 * Converts between dotted IPv4 text and a 32-bit number with the first octet in the top byte.
 */
#include "tools/pallux-sim/SimAddress.h"

namespace ostra::sim {

bool ParseDottedQuad(const std::string& text, uint32_t& address) {
    uint32_t result = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') {
                return false;
            }
            ++i;
        }
        size_t start = i;
        uint32_t value = 0;
        // At most three digits are taken, so value stays below 1000; a fourth digit then fails the
        // dot or end check. Leading zeros are read as decimal: "010" is 10.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        if (i == start || value > 255) {
            return false;
        }
        result = (result << 8) | value;
    }
    if (i != text.size()) {
        return false;
    }
    // Assigned only on success; a refused text leaves the caller's value alone.
    address = result;
    return true;
}

std::string FormatAddress(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

}  // namespace ostra::sim
