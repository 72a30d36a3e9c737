// The small frame the client benchmarks send: a 2.3 frame of one 21-segment skeleton and 10
// rigid bodies of 3 markers, laid out byte by byte as a server sends it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchframes {

inline void Put32(std::vector<char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::vector<char> Datagram(uint16_t command, const std::vector<char>& payload) {
    std::vector<char> d(4 + payload.size());
    d[0] = static_cast<char>(command);
    d[2] = static_cast<char>(payload.size() & 0xFF);
    d[3] = static_cast<char>(payload.size() >> 8);
    std::memcpy(d.data() + 4, payload.data(), payload.size());
    return d;
}

inline std::vector<char> SmallFrame() {
    std::vector<char> p;
    auto body = [&p](uint32_t id, int markers) {
        Put32(p, id);
        for (int i = 0; i < 6; ++i)
            Put32(p, 0);
        Put32(p, 0x3F800000);  // qw 1
        Put32(p, static_cast<uint32_t>(markers));
        for (int i = 0; i < 5 * markers + 1; ++i)
            Put32(p, 0);
    };
    Put32(p, 1);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 10);
    for (int i = 0; i < 10; ++i)
        body(static_cast<uint32_t>(i + 1), 3);
    Put32(p, 1);
    Put32(p, 1);
    Put32(p, 21);
    for (int i = 0; i < 21; ++i)
        body(static_cast<uint32_t>((1 << 16) | (i + 1)), 0);
    Put32(p, 0);
    for (int i = 0; i < 4; ++i)
        Put32(p, 0);
    return Datagram(7, p);
}

}  // namespace benchframes
