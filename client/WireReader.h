// Bounded reading of a received payload: every read checks the bytes that are left, so no
// decoder can read past what arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostra::client {

struct WireReader {
    const char* pos;
    const char* end;

    size_t Left() const { return static_cast<size_t>(end - pos); }
    bool Has(size_t bytes) const { return bytes <= Left(); }

    // Copies the next `bytes` bytes and passes over them.
    bool Copy(void* to, size_t bytes) {
        if (!Has(bytes)) {
            return false;
        }
        std::memcpy(to, pos, bytes);
        pos += bytes;
        return true;
    }
    bool ReadInt(int32_t& value) { return Copy(&value, sizeof value); }
    bool Skip(size_t bytes) {
        if (!Has(bytes)) {
            return false;
        }
        pos += bytes;
        return true;
    }

    // Passes over a text and its NUL; `text` then points at it. False when no NUL is left.
    bool PassText(const char*& text, size_t& length) {
        const void* nul = std::memchr(pos, '\0', Left());
        if (nul == nullptr) {
            return false;
        }
        text = pos;
        length = static_cast<size_t>(static_cast<const char*>(nul) - pos);
        pos += length + 1;
        return true;
    }

    // Copies a text into a fixed field of `size` bytes, cut to fit and always NUL-ended, and
    // passes over the whole text and its NUL.
    bool ReadText(char* field, size_t size) {
        const char* text;
        size_t length;
        if (!PassText(text, length)) {
            return false;
        }
        const size_t kept = length < size ? length : size - 1;
        std::memcpy(field, text, kept);
        field[kept] = '\0';
        return true;
    }
};

}  // namespace ostra::client
