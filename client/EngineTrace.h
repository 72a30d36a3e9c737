// Formatted traces of the client engines. The text is formatted only when its level passes
// the verbosity, into a buffer of the given size: longer texts are cut, never overflow.
#pragma once

#include <cstddef>

namespace ostra::client {

#if defined(__GNUC__)
#define OSTRA_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define OSTRA_PRINTF(fmt, args)
#endif

// Formats into 1024 bytes.
void TraceEngine(int level, const char* format, ...) OSTRA_PRINTF(2, 3);
// Formats into `bufferSize` bytes (at most 1024).
void TraceEngineIn(std::size_t bufferSize, int level, const char* format, ...) OSTRA_PRINTF(3, 4);

// Length of the text at `bytes`, looking at no more than `count` bytes.
int BoundedTextLength(const char* bytes, int count);

}  // namespace ostra::client
