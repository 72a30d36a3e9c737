// The input format of the decoder fuzz targets: a run of chunks, each
//   major, minor (the protocol version to decode it under), flags, length (u16,
//   little-endian), then `length` payload bytes (fewer when the input ends first).
// Bit 0 of the flags asks for the frame record to be cleared before the chunk; the other bits
// mean nothing. The length reaches 65535, the most a datagram's nDataBytes can announce.
// All chunks of one input go through one engine, so later chunks reuse what earlier ones
// left in its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostra::client {

// Bytes before each chunk's payload.
constexpr size_t kFuzzChunkHeader = 5;
// Two chunks of the largest payload: the fuzz targets' inputs are allowed this long.
constexpr size_t kFuzzMaxInput = 2 * (kFuzzChunkHeader + 0xFFFF);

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
    while (size - at >= kFuzzChunkHeader) {
        const size_t length = data[at + 3] | (data[at + 4] << 8);
        FuzzChunk chunk{data[at], data[at + 1], (data[at + 2] & 1u) != 0, nullptr, 0};
        at += kFuzzChunkHeader;
        chunk.size = length < size - at ? length : size - at;
        chunk.payload = reinterpret_cast<const char*>(data + at);
        at += chunk.size;
        chunks.push_back(chunk);
    }
    return chunks;
}

// Appends one chunk to a fuzz input; a payload over 65535 bytes is cut there.
inline void AppendFuzzChunk(std::vector<char>& input, int major, int minor,
                            const std::vector<char>& payload, bool clearFirst = false) {
    const size_t length = payload.size() < 0xFFFF ? payload.size() : 0xFFFF;
    input.push_back(static_cast<char>(major));
    input.push_back(static_cast<char>(minor));
    input.push_back(static_cast<char>(clearFirst ? 1 : 0));
    input.push_back(static_cast<char>(length & 0xFF));
    input.push_back(static_cast<char>((length >> 8) & 0xFF));
    input.insert(input.end(), payload.begin(), payload.begin() + static_cast<long>(length));
}

}  // namespace ostra::client
