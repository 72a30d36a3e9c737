// Appends protocol fields to a byte buffer: little-endian numbers, texts with their NUL, fixed
// 256-byte texts. Independent of the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostra::sim {

class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    // A text and its NUL. Texts never hold a NUL of their own here.
    void Text(const std::string& s) {
        out_.insert(out_.end(), s.begin(), s.end());
        U8(0);
    }
    // A text in a 256-byte field, cut to 255 characters, zero after its NUL.
    void FixedText256(const std::string& s) {
        size_t n = s.size() < 255 ? s.size() : 255;
        out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        out_.insert(out_.end(), 256 - n, 0);
    }

    size_t Size() const { return out_.size(); }

    // Overwrites four bytes already written, for counts known only afterwards.
    void PatchI32(size_t offset, int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            out_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
        }
    }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace ostra::sim
