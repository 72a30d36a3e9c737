// Whether a stream frame is of the models a server described: the same rigid bodies and
// skeletons, by count and identifier. It tells the stream of the server the client asked for
// from a second stream on the same computer and group.
#pragma once

#include "client/PalluxRecords.h"

namespace ostra {
namespace client {

// True when every rigid body and skeleton of `frame` is one of `models`, and the counts agree.
// `withSkeletons`: the frame's protocol version carries the skeleton section.
bool FrameMatchesModels(const sFrameOfMocapData& frame, const sDataDescriptions& models,
                        bool withSkeletons);

}  // namespace client
}  // namespace ostra
