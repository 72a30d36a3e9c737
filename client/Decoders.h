// The decoders: payloads into records under a server's protocol version. They need no engine:
// the version is all they depend on, and it is read once by the caller for each payload.
//
// A decoder reads only the bytes it is given: nDataBytes, or the end pointer, is a hard limit.
// Pass ReceivedPayloadBytes() of the datagram, never the header's nDataBytes alone. They trace
// through PalluxHelper::TraceMessage and take no lock. [any thread; one thread per record]
#pragma once

#include "client/PalluxRecords.h"
#include "client/PalluxWire.h"

namespace ostra::client {

// Decodes a PLX_FRAME_OF_DATA payload into `frame`. Result: the bytes the frame occupies (32
// or more), or 1 when it fails. A frame fails on a count out of range, a body with more than
// 10 markers, no memory for an array, or any field that lies past nDataBytes ("[Client] Packet
// data bytes exceeded.", whatever section it is in; all 16 trailer bytes must be there, though
// only 12 are read). A failed record is not to be passed on, but stays safe to decode into
// again and to clear: every count in it stays within the array it describes. Counts the
// protocol leaves unbounded are kept within the received bytes: a negative or oversized marker
// count of a marker set, or segment count of a skeleton, fails the frame; a negative
// loose-marker count is read as none. Names are cut to fit their 256-byte fields and always end
// with a NUL. `frame` must be zero-filled or have been filled by these decoders only; its
// arrays belong to it (ClearFrame releases them).
int DecodeFrame(PalluxProtocol protocol, const char* payload, int nDataBytes,
                sFrameOfMocapData* frame);

// One marker set at `pos` (the same under every version). Result: the bytes read (the position
// is advanced), or 0 when the set runs past `end`, has a negative marker count, or no memory is
// left (the position is not advanced; the sample keeps a consistent count and array).
int DecodeMarkerSet(const char*& pos, const char* end, sMarkerSetSample& markerSet);

// One rigid body or skeleton segment at `pos`. Result: the bytes read (36 + 12 n below major 2,
// 40 + 20 n from 2 on; the position is advanced), or 1 when the body is refused: more than 10
// markers, bytes past `end`, or no memory. A refused body keeps its marker count and arrays.
// Below major 2 the per-marker values and extra value are not touched.
int DecodeRigidBody(PalluxProtocol protocol, const char*& pos, const char* end,
                    sRigidBodySample& body);

// Decodes a PLX_MODEL_DEFINITION payload into a new record with its own copy of the payload,
// which the caller owns and releases with ReleaseDescriptions. Result: the record, or none
// when memory runs out or the payload runs past nDataBytes anywhere (texts included). At most
// 200 entries are kept (more are traced at level 3 and not read); a skeleton keeps at most 200
// bodies and passes over the rest. A negative entry count gives an empty record; a negative
// marker or body count, like a cut payload, gives none. An entry of unknown type is kept,
// counted, with its type and an empty def, and ends the decoding, since nothing tells where
// the next entry starts.
sDataDescriptions* DecodeDataDescriptions(PalluxProtocol protocol, const char* payload,
                                          int nDataBytes);

// One rigid-body definition at `pos`: the name (major 2 and later), then id, secondId, x, y,
// z. Result: the bytes read (the position is advanced), or 0 when it runs past `end` (the
// position is not advanced).
int DecodeRigidBodyDef(PalluxProtocol protocol, const char*& pos, const char* end,
                       sRigidBodyDef& def);

// Releases every array the frame holds, then sets all its bytes to zero.
void ClearFrame(sFrameOfMocapData& frame);

// Releases a record DecodeDataDescriptions made, with everything it holds; none is ignored.
void ReleaseDescriptions(sDataDescriptions* record);

}  // namespace ostra::client
