// Fuzzes the take reader: the input is a take file. Every record it hands out must lie within
// the input and keep to its kind's length; whatever the input, reading ends in End or Error,
// and a second pass after Rewind reads the same records.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tools/take/TakeReader.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

volatile unsigned char sink;

uint64_t ReadAll(plxtake::TakeReader& reader, size_t size, bool* ended) {
    plxtake::TakeRecord record;
    plxtake::TakeError error;
    uint64_t records = 0;
    for (;;) {
        const uint64_t at = reader.Offset();
        const plxtake::TakeReader::Step step = reader.Next(record, error);
        if (step == plxtake::TakeReader::Step::Error) {
            Require(!error.message.empty() && error.offset <= size);
            *ended = false;
            return records;
        }
        Require(record.offset == at);
        Require(at + plxtake::kRecordHeaderBytes + record.bytes.size() <= size);
        if (step == plxtake::TakeReader::Step::End) {
            *ended = true;
            return records;
        }
        if (record.kind == plxtake::RecordKind::Identity)
            Require(record.bytes.size() == plxtake::kIdentityBytes);
        if (record.kind == plxtake::RecordKind::Datagram)
            Require(record.bytes.size() >= plxtake::kMinDatagramBytes &&
                    record.bytes.size() <= plxtake::kMaxDatagramBytes);
        for (unsigned char b : record.bytes)
            sink = b;
        ++records;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plxtake::MemorySource source(data, size);
    plxtake::TakeSummary summary;
    plxtake::TakeError error;
    const bool complete = plxtake::SummarizeTake(source, summary, error);
    Require(complete == summary.complete);
    Require(summary.wholeBytes <= size);
    Require(summary.datagrams + summary.identities + summary.models == summary.records);

    plxtake::TakeReader reader(source);
    if (!reader.Begin(error))
        return 0;
    bool ended = false;
    const uint64_t first = ReadAll(reader, size, &ended);
    Require(first == summary.records && ended == complete);
    Require(reader.Rewind());
    Require(ReadAll(reader, size, &ended) == first);
    return 0;
}
