// Traces a fixed client message. The trace channel takes a writable text, so the message is
// handed over in a buffer of its own rather than as a literal.
#pragma once

#include <cstdio>

#include "helpers/PalluxHelper.h"

namespace ostra::client {

inline void TraceClient(int level, const char* message) {
    if (level > PalluxHelper::UserVerbosityLevel) {
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s", message);
    PalluxHelper::TraceMessage(level, text);
}

}  // namespace ostra::client
