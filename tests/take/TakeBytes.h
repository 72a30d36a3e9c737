// A take file laid out by hand for the tests, byte by byte as the format says, so that the
// reader is checked against the format rather than against the writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ostra::take {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void Put64(Bytes& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}

inline Bytes FileHeader(uint32_t version = 1) {
    Bytes b = {'P', 'L', 'X', 'T', 'A', 'K', 'E', 0x1A};
    Put32(b, version);
    Put32(b, 0);
    return b;
}

inline void Record(Bytes& b, uint32_t kind, uint64_t micros, const Bytes& payload) {
    Put32(b, kind);
    Put32(b, static_cast<uint32_t>(payload.size()));
    Put64(b, micros);
    b.insert(b.end(), payload.begin(), payload.end());
}

inline Bytes Identity(const std::string& name, unsigned char major, unsigned char minor) {
    Bytes b(name.begin(), name.end());
    b.resize(256, 0);
    const unsigned char versions[8] = {3, 1, 0, 0, major, minor, 0, 0};
    b.insert(b.end(), versions, versions + 8);
    return b;
}

// A datagram: header (command, nDataBytes) and payload.
inline Bytes Datagram(uint16_t command, const Bytes& payload) {
    // Sized once and written in place: growing a four-byte vector by the payload makes GCC 12
    // at -O3 see a copy past its old end that never runs (a false -Warray-bounds).
    Bytes b(4 + payload.size());
    b[0] = static_cast<unsigned char>(command);
    b[1] = static_cast<unsigned char>(command >> 8);
    b[2] = static_cast<unsigned char>(payload.size());
    b[3] = static_cast<unsigned char>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    return b;
}

// A frame payload of protocol 2.3 with nothing in it but its number and trailer.
inline Bytes EmptyFrame(int32_t number) {
    Bytes p;
    Put32(p, static_cast<uint32_t>(number));
    for (int i = 0; i < 5; ++i)  // marker sets, loose markers, bodies, skeletons, labeled
        Put32(p, 0);
    for (int i = 0; i < 4; ++i)
        Put32(p, 0);
    return Datagram(7, p);
}

inline Bytes EndPayload(uint64_t records) {
    Bytes b;
    Put64(b, records);
    return b;
}

// A complete take: identity, models, three frames, end; and where each record starts.
struct SmallTake {
    Bytes bytes;
    std::vector<size_t> starts;  // record offsets, the end record's last
};

inline SmallTake MakeSmallTake() {
    SmallTake t;
    t.bytes = FileHeader();
    auto add = [&t](uint32_t kind, uint64_t micros, const Bytes& payload) {
        t.starts.push_back(t.bytes.size());
        Record(t.bytes, kind, micros, payload);
    };
    add(1, 100, Identity("Halden", 2, 3));
    add(2, 150, Bytes{0, 0, 0, 0});
    add(3, 1000, EmptyFrame(7));
    add(3, 11000, EmptyFrame(8));
    add(3, 21000, EmptyFrame(9));
    add(4, 21000, EndPayload(5));
    return t;
}

}  // namespace ostra::take
