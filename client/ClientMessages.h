// Texts the engines trace when they hold back or drop a datagram, for programs in this tree
// that tell these cases apart (pallux-listen). Each is traced as it stands.
#pragma once

namespace ostra::client {

// A stream frame arrived while the server's protocol version is unknown (no ping reply yet)
// or being learnt again: it is not decoded (level 4).
constexpr const char* kTraceFrameHeld =
    "[Client] Frame dropped: waiting for the server's ping reply to learn its protocol version.";
// The same for a reply to a frame request or a model-definition request (level 4).
constexpr const char* kTraceFrameReplyHeld =
    "[Client] Frame reply dropped: waiting for the server's ping reply to learn its protocol "
    "version.";
constexpr const char* kTraceDefinitionHeld =
    "[Client] Model definition dropped: waiting for the server's ping reply to learn its "
    "protocol version.";
// A model definition arrived while no request waits for one (level 4).
constexpr const char* kTraceDefinitionUnasked =
    "[Client] Model definition dropped: no request is waiting for one.";
// A reply arrived that an earlier try of an earlier request is still owed (level 4).
constexpr const char* kTraceLateReply =
    "[Client] Reply dropped: it answers an earlier try of an earlier request.";
// How the trace begins when a stream frame's number went back past a restart (level 2, with
// the two numbers after it): that frame is not passed on either.
constexpr char kTraceFrameNumbersWentBack[] = "[Client] Frame numbers went back from ";

}  // namespace ostra::client
