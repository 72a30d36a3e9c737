/*
 * Gives record kinds the words used in the reader's error messages; a number outside the enum
 * gives "unknown".
 */
#include "tools/take/TakeFormat.h"

namespace ostra::take {

const char* KindName(RecordKind kind) {
    switch (kind) {
        case RecordKind::Identity:
            return "identity";
        case RecordKind::Models:
            return "models";
        case RecordKind::Datagram:
            return "datagram";
        case RecordKind::End:
            return "end";
    }
    return "unknown";
}

}  // namespace ostra::take
