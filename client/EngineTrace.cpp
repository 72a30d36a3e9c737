/*
 * Formats trace texts in a stack buffer: both variadic functions hand their arguments to one
 * formatter, which passes the text on to PalluxHelper::TraceMessage, while a separate helper
 * measures texts that may lack a NUL.
 */
#include "client/EngineTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "helpers/PalluxHelper.h"

namespace ostra::client {

namespace {

constexpr std::size_t kTraceBufferBytes = 1024;

void TraceFormatted(std::size_t bufferSize, int level, const char* format, va_list args) {
    // Per-datagram traces are common and usually filtered out: format nothing then.
    if (level > PalluxHelper::UserVerbosityLevel)
        return;
    char text[kTraceBufferBytes];
    if (bufferSize > sizeof text)
        bufferSize = sizeof text;
    // With a size of 256 at most 255 characters are kept, since vsnprintf spends the last byte on
    // the NUL.
    std::vsnprintf(text, bufferSize, format, args);
    PalluxHelper::TraceMessage(level, text);
}

}  // namespace

void TraceEngine(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceFormatted(kTraceBufferBytes, level, format, args);
    va_end(args);
}

void TraceEngineIn(std::size_t bufferSize, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceFormatted(bufferSize, level, format, args);
    va_end(args);
}

int BoundedTextLength(const char* bytes, int count) {
    if (bytes == nullptr || count <= 0)
        return 0;
    // The search stops at count: with 4 bytes, "ab" and a NUL give 2, while "abcd" gives 4.
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : count;
}

}  // namespace ostra::client
