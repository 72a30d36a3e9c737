/*
 * Judges a take by summarising it once and then looking at what was counted. Salvage forgives only
 * a take that was cut short, not a damaged one, and a salvaged take must still have an identity
 * and a datagram among its whole records.
 */
#include "tools/take/TakePlayable.h"

namespace ostra::take {

bool CheckPlayable(ByteSource& source, bool salvage, TakeSummary& summary, std::string& error) {
    TakeError failure;
    const bool complete = SummarizeTake(source, summary, failure);
    if (!complete && !(salvage && failure.cutShort)) {
        error = failure.message;
        if (failure.cutShort) {
            error += " (--salvage plays its " + std::to_string(summary.records) + " whole records)";
        }
        return false;
    }
    if (summary.identities == 0) {
        error =
            "the take holds no server identity (the server did not answer the ping while it "
            "was recorded)";
        return false;
    }
    if (summary.datagrams == 0) {
        error = "the take holds no stream datagrams";
        return false;
    }
    return true;
}

}  // namespace ostra::take
