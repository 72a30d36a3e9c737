/*
 * Plays a recorded take record by record. Open checks the file and creates the reader that Next
 * and Rewind use, so it must succeed before them; the summary it fills bounds the reading and
 * times the loop.
 */
#include "tools/pallux-sim/TakeReplay.h"

#include "tools/take/TakePlayable.h"

namespace ostra::sim {

bool TakeReplay::Open(const std::string& path, bool salvage, std::string& error) {
    path_ = path;
    ostra::take::TakeError failure;
    if (!file_.Open(path, failure)) {
        error = path + ": " + failure.message;
        return false;
    }
    if (!ostra::take::CheckPlayable(file_, salvage, summary_, error)) {
        error = path + ": " + error;
        return false;
    }
    reader_.reset(new ostra::take::TakeReader(file_));
    return reader_->Begin(failure);
}

// Ten datagrams from 0 to 90000 have a mean gap of 10000, so a pass lasts 100000. A lone datagram
// gets 10000, and the gap is at least 1, so a pass never takes zero time.
uint64_t TakeReplay::PassMicros() const {
    const uint64_t span = summary_.lastDatagramMicros - summary_.firstDatagramMicros;
    const uint64_t gap = summary_.datagrams > 1 ? span / (summary_.datagrams - 1) : 10000;
    return span + (gap > 0 ? gap : 1);
}

TakeReplay::Item TakeReplay::Next(ostra::take::TakeRecord& record, std::string& error) {
    // The end of the whole records: the end record, or the cut of a salvaged take.
    if (reader_->Offset() >= summary_.wholeBytes)
        return Item::End;
    ostra::take::TakeError failure;
    switch (reader_->Next(record, failure)) {
        case ostra::take::TakeReader::Step::Record:
            return Item::Record;
        case ostra::take::TakeReader::Step::End:
            return Item::End;
        case ostra::take::TakeReader::Step::Error:
            // Only `error` tells this End from the normal one, which leaves the string as it was.
            error = path_ + ": " + failure.message + " (the file changed while it played)";
            return Item::End;
    }
    return Item::End;
}

bool TakeReplay::Rewind() {
    return reader_->Rewind();
}

bool CheckTake(const std::string& path, bool salvage, std::string& error) {
    TakeReplay replay;
    return replay.Open(path, salvage, error);
}

}  // namespace ostra::sim
