// The take file (.plxtake): what a capture server sent one client, kept so that it can be
// served again. All numbers are little-endian.
//
//   file header, 16 bytes:  magic "PLXTAKE" 0x1A (8) · uint32 format version · uint32 zero
//   then records, each:     uint32 kind · uint32 length · uint64 time · `length` bytes
//
// The time is the record's arrival in microseconds from the start of the recording; it never
// goes back. Kinds:
//   1 identity   264 bytes: the server's ping reply payload (name, application version,
//                protocol version), written when it first arrives and again if it changes
//   2 models     a model-definition payload as the server sent it (at most 100000 bytes)
//   3 datagram   one stream datagram as it arrived, header included (4 to 100004 bytes)
//   4 end        8 bytes: uint64 number of records before it; the last record of a take that
//                was closed properly
// A take without its end record was cut short (a crash, a full disk): its whole records are
// still good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostra::take {

constexpr unsigned char kMagic[8] = {'P', 'L', 'X', 'T', 'A', 'K', 'E', 0x1A};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kFileHeaderBytes = 16;
constexpr size_t kRecordHeaderBytes = 16;

enum class RecordKind : uint32_t { Identity = 1, Models = 2, Datagram = 3, End = 4 };

constexpr uint32_t kIdentityBytes = 264;
constexpr uint32_t kMaxModelsBytes = 100000;
constexpr uint32_t kMinDatagramBytes = 4;
constexpr uint32_t kMaxDatagramBytes = 100004;
constexpr uint32_t kEndBytes = 8;

// "identity", "models", "datagram", "end", or "unknown".
const char* KindName(RecordKind kind);

// Little-endian fields, whatever the machine.
inline uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t ReadU64(const unsigned char* p) {
    return static_cast<uint64_t>(ReadU32(p)) | static_cast<uint64_t>(ReadU32(p + 4)) << 32;
}
inline void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU64(unsigned char* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace ostra::take
