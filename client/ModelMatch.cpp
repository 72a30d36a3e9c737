/*
 * Compares a frame with the model definitions in two steps: totals per type first, then a linear
 * search of the definitions for each identifier in the frame.
 */
#include "client/ModelMatch.h"

namespace ostra {
namespace client {

namespace {

// Whether a definition of `type` with this identifier is among the models.
bool Described(const sDataDescriptions& models, int type, int id) {
    for (int i = 0; i < models.descriptionCount; ++i) {
        const sDescriptionEntry& e = models.entries[i];
        if (e.type != type || e.def == nullptr)
            continue;
        // The entry's type decides the cast of `def`; any type but DESC_RIGID_BODY is read as a
        // skeleton, so callers pass only those two.
        const int defId = type == DESC_RIGID_BODY ? static_cast<const sRigidBodyDef*>(e.def)->id
                                                  : static_cast<const sSkeletonDef*>(e.def)->id;
        if (defId == id)
            return true;
    }
    return false;
}

}  // namespace

bool FrameMatchesModels(const sFrameOfMocapData& frame, const sDataDescriptions& models,
                        bool withSkeletons) {
    int bodies = 0;
    int skeletons = 0;
    for (int i = 0; i < models.descriptionCount; ++i) {
        bodies += models.entries[i].type == DESC_RIGID_BODY ? 1 : 0;
        skeletons += models.entries[i].type == DESC_SKELETON ? 1 : 0;
    }
    // The searches below run from frame to models only: a frame with body 1 against models 1 and 2
    // would pass them, but fails here (1 != 2).
    if (frame.rigidBodyCount != bodies || (withSkeletons && frame.skeletonCount != skeletons))
        return false;
    for (int i = 0; i < frame.rigidBodyCount; ++i) {
        if (!Described(models, DESC_RIGID_BODY, frame.rigidBodies[i].id))
            return false;
    }
    if (withSkeletons) {
        for (int i = 0; i < frame.skeletonCount; ++i) {
            if (!Described(models, DESC_SKELETON, frame.skeletons[i].id))
                return false;
        }
    }
    // An empty frame against no models also gets here, as 0 equals 0.
    return true;
}

}  // namespace client
}  // namespace ostra
