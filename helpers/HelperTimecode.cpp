// The library version and the timecode.
#include <cstdio>
#include <cstring>

#include "helpers/PalluxHelper.h"

// Reports the library version and turns a packed timecode into separate numbers or into text. The
// text path runs the decoder first, so both share one byte layout. Nothing here keeps state
// between calls, and null output pointers are skipped.
int PalluxHelper::PalluxVersion(unsigned char Version[4]) {
    if (Version != nullptr) {
        Version[0] = 2;
        Version[1] = 4;
        Version[2] = 0;
        Version[3] = 0;
    }
    return 0;
}

// For example, 0x01020304 decodes to hour 1, minute 2, second 3 and frame 4, while a byte of 0xFF
// comes out as 255.
bool PalluxHelper::DecodeTimecode(unsigned int inTimecode, unsigned int inTimecodeSubframe,
                                  int* hour, int* minute, int* second, int* frame, int* subframe) {
    // Plain binary bytes, highest first; not binary-coded decimal and not range-checked.
    if (hour != nullptr) {
        *hour = static_cast<int>(inTimecode >> 24);
    }
    if (minute != nullptr) {
        *minute = static_cast<int>((inTimecode >> 16) & 255u);
    }
    if (second != nullptr) {
        *second = static_cast<int>((inTimecode >> 8) & 255u);
    }
    if (frame != nullptr) {
        *frame = static_cast<int>(inTimecode & 255u);
    }
    if (subframe != nullptr) {
        int value;
        std::memcpy(&value, &inTimecodeSubframe, sizeof value);  // printed signed
        *subframe = value;
    }
    return true;
}

bool PalluxHelper::TimecodeStringify(unsigned int inTimecode, unsigned int inTimecodeSubframe,
                                     char* Buffer, int BufferSize) {
    if (Buffer == nullptr || BufferSize <= 0) {
        return true;
    }
    int hour, minute, second, frame, subframe;
    DecodeTimecode(inTimecode, inTimecodeSubframe, &hour, &minute, &second, &frame, &subframe);
    std::snprintf(Buffer, static_cast<size_t>(BufferSize), "%2d:%2d:%2d:%2d.%d", hour, minute,
                  second, frame, subframe);
    // The format's only possible spaces are the padding of one-digit fields, so " 1: 2: 3: 4.5"
    // becomes "01:02:03:04.5". The loop relies on the terminator that snprintf writes even when it
    // cuts the text.
    for (char* c = Buffer; *c != '\0'; ++c) {
        if (*c == ' ') {
            *c = '0';
        }
    }
    return true;
}
