// A recorded take as the simulator serves it again: the server identity and model
// definitions it answers with, and the stream datagrams in their recorded order and timing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/take/TakeReader.h"

namespace ostra::sim {

class TakeReplay {
public:
    // Reads the whole take once and keeps it open for playing. A take cut short is refused
    // unless `salvage` is set; then it plays up to its last whole record. A take must hold the
    // server's identity and at least one stream datagram. False with a one-line error that
    // names the file and, for a damaged file, the offset.
    bool Open(const std::string& path, bool salvage, std::string& error);

    const ostra::take::TakeSummary& Summary() const { return summary_; }
    // Microseconds from the first stream datagram of one pass to the first of the next when
    // the take plays in a loop: its length plus one mean interval between datagrams.
    uint64_t PassMicros() const;

    enum class Item { Record, End };
    // The next record in file order (identity, models or datagram); End after the last whole
    // record. False-like End with `error` set when the file changed under the player.
    Item Next(ostra::take::TakeRecord& record, std::string& error);
    // Back to the first record, for the next pass of a loop.
    bool Rewind();

private:
    std::string path_;
    ostra::take::FileSource file_;
    std::unique_ptr<ostra::take::TakeReader> reader_;
    ostra::take::TakeSummary summary_;
};

// What ValidateSimOptions checks of a take before a server starts: the same as Open.
bool CheckTake(const std::string& path, bool salvage, std::string& error);

}  // namespace ostra::sim
