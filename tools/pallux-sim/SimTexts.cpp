/*
 * Answers a client's text request by exact, case-sensitive match on its name, and turns client
 * text into a bounded printable string.
 */
#include "tools/pallux-sim/SimTexts.h"

#include <cstring>

#include "tools/pallux-sim/WireWriter.h"

namespace ostra::sim {

bool AnswerText(const uint8_t* payload, int bytes, const TextContext& c,
                std::vector<uint8_t>& reply) {
    // The NUL must lie inside the payload, because the string built below reads up to it without a
    // length.
    const void* nul = bytes > 0 ? std::memchr(payload, 0, static_cast<size_t>(bytes)) : nullptr;
    if (!nul) {
        return false;
    }
    const std::string request(reinterpret_cast<const char*>(payload));
    // An unknown request therefore leaves the reply empty, while an unterminated one leaves it
    // untouched.
    reply.clear();
    WireWriter w(reply);
    if (request == "FrameRate") {
        w.F32(static_cast<float>(c.rate));
    } else if (request == "AppName") {
        w.Text(c.appName);
    } else if (request == "ProtocolVersion") {
        w.U8(static_cast<uint8_t>(c.protocolMajor));
        w.U8(static_cast<uint8_t>(c.protocolMinor));
        w.U8(0);
        w.U8(0);
    } else if (request == "CurrentFrame") {
        w.I32(c.currentFrame);
    } else {
        return false;
    }
    return true;
}

std::string PrintableText(const uint8_t* payload, int bytes) {
    std::string text;
    for (int i = 0; i < bytes && payload[i] != 0 && text.size() < 200; ++i) {
        char ch = static_cast<char>(payload[i]);
        // Tested as an unsigned byte, so 0x80 and above also become '?'.
        text += (payload[i] >= 0x20 && payload[i] < 0x7F) ? ch : '?';
    }
    return text;
}

}  // namespace ostra::sim
