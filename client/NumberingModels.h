// NumberingModels: which of two numberings interleaved on one source port (two servers on one
// computer) is the server's, told by the model definitions the client fetched.
//
// Each numbering's frames either match the models or do not; a frame that does not is the
// other server's when the other numbering's frames match, and when the other's are not known
// yet but it streams on (its next frame tells; a busy computer may hold it back a while, so
// it streams on until kSilenceSeconds without a frame). Where neither matches (the server's
// models changed since they were fetched), both are delivered, as without models.
//
// [stream thread]
#pragma once

#include <cstdint>

#include "client/StreamSession.h"

namespace ostra {
namespace client {

class NumberingModels {
public:
    static constexpr double kSilenceSeconds = 0.5;
    // New models, or a new connection: nothing is known of any numbering.
    void Reset() { *this = NumberingModels(); }
    // A frame of the numbering `belongs` names, matching the models or not: true when it is
    // the other server's and is not to be delivered.
    bool IsOthers(const StreamSession::Belongs& belongs, bool matches);

private:
    struct Known {
        uint32_t id = 0;  // 0: none
        bool matches = false;
    };
    Known* Find(uint32_t id);
    Known known_[2];
};

}  // namespace client
}  // namespace ostra
