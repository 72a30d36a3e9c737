// Dotted IPv4 address texts, read strictly: four decimal parts from 0 to 255 and nothing else.
// Addresses are held in host order here, first octet in the top byte.
#pragma once

#include <cstdint>
#include <string>

namespace ostra::sim {

bool ParseDottedQuad(const std::string& text, uint32_t& address);
std::string FormatAddress(uint32_t address);
inline bool IsMulticast(uint32_t address) {
    return (address >> 28) == 0xE;
}

}  // namespace ostra::sim
