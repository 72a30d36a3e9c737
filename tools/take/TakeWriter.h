// Writes a take file: the header at once, then records as they are given, then the end record.
//
//     ostra::take::TakeWriter w;
//     if (!w.Create("session.plxtake", error)) { ... }
//     w.Append(ostra::take::RecordKind::Datagram, micros, bytes, count);
//     w.Flush(error);  // now on disk: a crash keeps every whole record written so far
//     w.Close(error);  // the end record; the take is complete
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/take/TakeFormat.h"

namespace ostra::take {

// One record, header and bytes, appended to `out` (the writer's buffer, or any other).
void AppendRecord(std::vector<unsigned char>& out, RecordKind kind, uint64_t micros,
                  const void* bytes, size_t count);

class TakeWriter {
public:
    TakeWriter() = default;
    ~TakeWriter();  // a take not closed stays as cut short, with its records flushed
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    // Creates the file and writes the header. An existing file is never replaced: a take is
    // not lost to a name typed twice. False with a one-line error.
    bool Create(const std::string& path, std::string& error);

    // Buffers one record; times that would go back are written as the previous time.
    void Append(RecordKind kind, uint64_t micros, const void* bytes, size_t count);
    // Buffers records already laid out by AppendRecord, `records` of them, the last at
    // `lastMicros`.
    void AppendLaidOut(const std::vector<unsigned char>& bytes, uint64_t records,
                       uint64_t lastMicros);

    // Writes what is buffered. False with an error once a write has failed.
    bool Flush(std::string& error);
    // Appends the end record, writes everything and closes the file.
    bool Close(std::string& error);

    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Records() const { return records_; }
    uint64_t LastMicros() const { return lastMicros_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<unsigned char> buffer_;
    uint64_t records_ = 0;
    uint64_t lastMicros_ = 0;
    bool failed_ = false;
};

}  // namespace ostra::take
