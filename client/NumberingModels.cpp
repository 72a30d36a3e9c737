#include "client/NumberingModels.h"

namespace ostra {
namespace client {

NumberingModels::Known* NumberingModels::Find(uint32_t id) {
    for (Known& k : known_)
        if (id != 0 && k.id == id)
            return &k;
    return nullptr;
}

bool NumberingModels::IsOthers(const StreamSession::Belongs& belongs, bool matches) {
    if (belongs.id == 0) {
        // Of no numbering known yet: the other server's if a numbering matches and it does not.
        if (matches)
            return false;
        for (const Known& k : known_)
            if (k.id != 0 && k.matches)
                return true;
        return false;
    }
    Known* self = Find(belongs.id);
    if (self == nullptr) {
        // Keep the other numbering's entry; the one it replaces belongs to neither.
        self = &known_[0];
        if (self->id == belongs.otherId && belongs.otherId != 0)
            self = &known_[1];
        self->id = belongs.id;
    }
    self->matches = matches;
    if (matches)
        return false;
    const Known* other = Find(belongs.otherId);
    if (other != nullptr)
        return other->matches;
    // Not known yet: if it streams on, its next frame tells.
    return belongs.otherId != 0 && belongs.otherSilence < kSilenceSeconds;
}

}  // namespace client
}  // namespace ostra
