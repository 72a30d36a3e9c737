// The input format of the decoder fuzz targets: a run of chunks, each
//   major, minor (the protocol version to decode it under), length (u16, little-endian),
//   then `length` payload bytes (fewer when the input ends first).
// Bit 15 of the length asks for the frame record to be cleared before the chunk.
// All chunks of one input go through one engine, so later chunks reuse what earlier ones
// left in its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wiretest {

struct FuzzChunk {
    int major;
    int minor;
    bool clearFirst;
    const char* payload;
    size_t size;
};

// Splits an input into chunks.
inline std::vector<FuzzChunk> SplitFuzzInput(const uint8_t* data, size_t size) {
    std::vector<FuzzChunk> chunks;
    size_t at = 0;
    while (size - at >= 4) {
        const unsigned length = data[at + 2] | (data[at + 3] << 8);
        FuzzChunk chunk{data[at], data[at + 1], (length & 0x8000u) != 0, nullptr, 0};
        at += 4;
        chunk.size = (length & 0x7FFFu) < size - at ? (length & 0x7FFFu) : size - at;
        chunk.payload = reinterpret_cast<const char*>(data + at);
        at += chunk.size;
        chunks.push_back(chunk);
    }
    return chunks;
}

// Appends one chunk to a fuzz input.
inline void AppendFuzzChunk(std::vector<char>& input, int major, int minor,
                            const std::vector<char>& payload) {
    input.push_back(static_cast<char>(major));
    input.push_back(static_cast<char>(minor));
    input.push_back(static_cast<char>(payload.size() & 0xFF));
    input.push_back(static_cast<char>((payload.size() >> 8) & 0x7F));
    input.insert(input.end(), payload.begin(), payload.end());
}

}  // namespace wiretest
