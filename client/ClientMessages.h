// Texts the engines trace when they hold back or drop a datagram, for programs in this tree
// that tell these cases apart (pallux-listen). Each is traced as it stands.
#pragma once

namespace ostra::client {

// A stream frame arrived while the server's protocol version is unknown (no ping reply yet)
// or being learnt again: it is not decoded (level 4).
constexpr const char* kTraceFrameHeld =
    "[Client] Frame dropped: waiting for the server's ping reply to learn its protocol version.";
// A stream frame whose number follows on from none of the stream's numberings: a duplicate
// (or a copy of a frame delivered already), or the first frame of a new numbering, which the
// frames after it settle. Not decoded (level 4).
constexpr const char* kTraceFrameStray =
    "[Client] Frame dropped: its number follows on from none of the stream's (a duplicate, or "
    "the first frame of a new numbering).";
// A datagram from the server's address too short for its header (level 4).
constexpr const char* kTraceRuntDatagram =
    "[Client] Datagram dropped: shorter than a datagram's header.";
// A stream frame that failed to decode (level 4), as the engine has always traced it.
constexpr const char* kTraceFrameUnreadable = "[Client] Error unpacking frame of data\n";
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
// A reply arrived that answers another try of the request just answered (level 4).
constexpr const char* kTraceLateReply =
    "[Client] Reply dropped: it answers another try of the request just answered.";
// A request was made inside the data callback of a unicast client, on the thread that would
// have to receive its reply: it fails at once (level 3).
constexpr const char* kTraceRequestInCallback =
    "[Client] Request refused: made inside the data callback in unicast mode, where its reply "
    "cannot be received before the callback returns.";
// A frame of a second stream from the server's address (another source port, or a second
// numbering that does not match the model definitions): not delivered (level 4).
constexpr const char* kTraceOtherStreamFrame =
    "[Client] Frame dropped: it belongs to a second stream from the server's address.";
// How the trace begins when a second stream from the server's address is first heard
// (level 1, once per connection).
constexpr char kTraceSecondStream[] = "[Client] A second stream from the server's address, ";
// How the trace begins when a stream frame's number follows on from none of the stream's
// numberings (level 2, with the last number and this one): the frame is held, and the
// server is asked for its version at once.
constexpr char kTraceNumbersBroke[] = "[Client] Frame numbers broke off from ";
// How the trace begins when the stream shows that the server started again (level 2, with
// the last number before and the first after it): the frame numbers begin a new run.
constexpr char kTraceNumberingRestarted[] =
    "[Client] The server started its frame numbers again: from ";
// How the trace begins when the numbering a restart replaced goes on from where it stopped
// (level 2, with its number and the other numbering's last): that restart was none, but two
// servers on one source port, one of them paused; the restarts counted go down by one.
constexpr char kTraceRestartWithdrawn[] =
    "[Client] No restart after all: the frame numbers it replaced go on, ";

}  // namespace ostra::client
