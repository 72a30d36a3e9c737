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

uint64_t ReadAll(ostra::take::TakeReader& reader, size_t size, bool* ended) {
    ostra::take::TakeRecord record;
    ostra::take::TakeError error;
    uint64_t records = 0;
    for (;;) {
        const uint64_t at = reader.Offset();
        const ostra::take::TakeReader::Step step = reader.Next(record, error);
        if (step == ostra::take::TakeReader::Step::Error) {
            Require(!error.message.empty() && error.offset <= size);
            *ended = false;
            return records;
        }
        Require(record.offset == at);
        Require(at + ostra::take::kRecordHeaderBytes + record.bytes.size() <= size);
        if (step == ostra::take::TakeReader::Step::End) {
            *ended = true;
            return records;
        }
        if (record.kind == ostra::take::RecordKind::Identity)
            Require(record.bytes.size() == ostra::take::kIdentityBytes);
        if (record.kind == ostra::take::RecordKind::Datagram)
            Require(record.bytes.size() >= ostra::take::kMinDatagramBytes &&
                    record.bytes.size() <= ostra::take::kMaxDatagramBytes);
        for (unsigned char b : record.bytes)
            sink = b;
        ++records;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ostra::take::MemorySource source(data, size);
    ostra::take::TakeSummary summary;
    ostra::take::TakeError error;
    const bool complete = ostra::take::SummarizeTake(source, summary, error);
    Require(complete == summary.complete);
    Require(summary.wholeBytes <= size);
    Require(summary.datagrams + summary.identities + summary.models == summary.records);

    ostra::take::TakeReader reader(source);
    if (!reader.Begin(error))
        return 0;
    bool ended = false;
    const uint64_t first = ReadAll(reader, size, &ended);
    Require(first == summary.records && ended == complete);
    Require(reader.Rewind());
    Require(ReadAll(reader, size, &ended) == first);
    return 0;
}
