// Whether a take can be served or exported: the one verdict that pallux-sim --replay and
// pallux-take share, so a take refused by one is refused by the other.
#pragma once

#include <string>

#include "tools/take/TakeReader.h"

namespace ostra::take {

// Reads the whole take once. True when it is complete (or, with `salvage`, cut short with
// whole records before the cut), holds a server identity and at least one stream datagram.
// Otherwise false with one line in `error` (the reader's offset message, or what is missing).
bool CheckPlayable(ByteSource& source, bool salvage, TakeSummary& summary, std::string& error);

}  // namespace ostra::take
