// The text requests the server knows, and client texts made safe to print.
//
// Known requests and their replies (little-endian, as every payload):
//   "FrameRate"        float32 frames per second
//   "AppName"          the application name, with its NUL
//   "ProtocolVersion"  four bytes: major, minor, 0, 0
//   "CurrentFrame"     int32 number of the newest stream frame
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::sim {

// What the server says of itself.
struct TextContext {
    double rate;  // frames per second
    std::string appName;
    int protocolMajor;
    int protocolMinor;
    int32_t currentFrame;
};

// The reply to a PLX_TEXT_REQUEST payload of `bytes` bytes. False for a request it does not
// know, and for a payload whose text does not end within it.
bool AnswerText(const uint8_t* payload, int bytes, const TextContext& context,
                std::vector<uint8_t>& reply);

// The text at the start of a payload, up to its NUL or the payload's end, at most 200
// characters, with anything but printable ASCII shown as '?'.
std::string PrintableText(const uint8_t* payload, int bytes);

}  // namespace ostra::sim
