/* The streaming client through C functions, for programs of any compiler or language.
 * Installed as OstraMoCap/PalluxC.h; it compiles as C99 and as C++. Every function here is
 * exported from the module under its plain name, cdecl on Windows, and so is every callback.
 *
 *     PalluxClientHandle* client = PalluxClient_Create(0);      0 multicast, other unicast
 *     PalluxClient_SetDataCallback(client, OnFrame, &state);    on a listener thread
 *     if (PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", 0, 0) != 0) { ... }
 *     sServerDescription server;                                server.connected: it answered
 *     PalluxClient_GetServerDescription(client, &server);
 *     sDataDescriptions* models = NULL;                         owned by the client
 *     PalluxClient_GetDataDescriptions(client, &models);
 *     ...
 *     PalluxClient_Uninitialize(client);
 *     PalluxClient_Destroy(client);
 *
 * Results are those of the C++ PalluxClient (0 success, 1 already initialised or another kind
 * of reply, 3 failure, 4 request not recognised, -1 from Uninitialize when not initialised).
 * A null handle gives 3 where a call returns a result code, NULL where it returns a pointer,
 * 0 from GetDataDescriptions (its out-argument left alone), and nothing happens where a call
 * returns nothing. Records and texts handed out belong to the client.
 *
 * Threads, as each function says: "[main thread]" is the thread that owns the client (one at a
 * time, not from inside the client's callbacks unless said); "[data thread]" a listener thread
 * of the client, where its callbacks run; "[any thread]" any, at the same time as others. */
#pragma once

#include <stddef.h>

#include "PalluxExport.h"
#include "RotationSense.h"

#ifdef __cplusplus
#include "PalluxRecords.h"
extern "C" {
#else
#include "PalluxCRecords.h"
#endif

typedef struct PalluxClientHandle PalluxClientHandle;

/* Receives each decoded stream frame on a listener thread of the client; the frame is valid
 * for the duration of the call. [data thread] */
typedef void(OSTRA_CDECL* PalluxDataCallback)(sFrameOfMocapData* frame, void* user);
/* Receives each datagram taken from the server, whole as it arrived and before it is decoded,
 * on the listener thread that received it; the bytes are valid for the duration of the call.
 * [data thread] */
typedef void(OSTRA_CDECL* PalluxRawCallback)(const char* datagram, int bytes, void* user);
/* Receives the trace messages of every client in the process, on whichever thread traces;
 * the text is valid for the duration of the call. */
typedef void(OSTRA_CDECL* PalluxMessageCallback)(int level, const char* message);

/* 0 a multicast client, any other value a unicast one. NULL when out of memory.
 * [main thread]; the handle is the caller's until PalluxClient_Destroy. */
OSTRA_API PalluxClientHandle* OSTRA_CDECL PalluxClient_Create(int connectionType);
/* Stops the client and releases it; NULL does nothing. From inside one of the client's own
 * callbacks (data or raw) it is made safe: no callback of the client follows, and the client is
 * stopped and released on a thread of the module's own as soon as the callback has returned.
 * [main thread], or [data thread] from inside the client's own callback. */
OSTRA_API void OSTRA_CDECL PalluxClient_Destroy(PalluxClientHandle* client);

/* Starts the client. myAddress: the local interface as dotted text, NULL or empty for the
 * first one; serverAddress (not NULL): the server, empty for this computer. Both texts are
 * only read. A port of 0 or less keeps the current one (1510 command, 1511 multicast data at
 * first); a port above 65535 gives 3. 0 success, 1 already initialised, 3 failure.
 * [main thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_Initialize(PalluxClientHandle* client, const char* myAddress,
                                                  const char* serverAddress, int commandPort,
                                                  int dataPort);
/* Writes the dotted local address in use (NUL-ended) into buffer: 0; 3 while the client is
 * not initialised or when the text and its NUL do not fit bufferSize (buffer then holds an
 * empty text if it has room for one). [main thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_LocalAddress(PalluxClientHandle* client, char* buffer,
                                                    int bufferSize);
/* Stops the client: 0, or -1 when it is not initialised. From inside one of the client's own
 * callbacks (data or raw) it is refused with 3 (the callback's thread is one that stopping
 * waits for). [main thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_Uninitialize(PalluxClientHandle* client);
/* The multicast group as dotted text; takes effect at the next Initialize. [any thread] */
OSTRA_API void OSTRA_CDECL PalluxClient_SetMulticastAddress(PalluxClientHandle* client,
                                                            const char* address);
/* The function that receives each stream frame, and its user pointer (NULL stops the
 * frames): 0. [any thread]; the callback runs on the [data thread]. */
OSTRA_API int OSTRA_CDECL PalluxClient_SetDataCallback(PalluxClientHandle* client,
                                                       PalluxDataCallback callback, void* user);
/* The function that sees every datagram taken from the server (its address checked): ping
 * replies, replies to requests, frames and messages, each whole with its 4-byte header, before
 * it is decoded. It holds up the listener that received it, so it only copies. Set it before
 * Initialize to see the first datagrams; NULL removes it, and while there is none the stream
 * costs nothing more: 0. [any thread]; the callback runs on the [data thread]. */
OSTRA_API int OSTRA_CDECL PalluxClient_SetRawCallback(PalluxClientHandle* client,
                                                      PalluxRawCallback callback, void* user);

/* Copies what is known of the server: 0, or 3 while no server address is known.
 * description->connected tells whether the server has answered. [any thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_GetServerDescription(PalluxClientHandle* client,
                                                            sServerDescription* description);
/* Asks for the model definitions: their number, with *descriptions pointing to the client's
 * record (valid until the client is destroyed); 0 with *descriptions unchanged when the
 * server does not answer. [main thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_GetDataDescriptions(PalluxClientHandle* client,
                                                           sDataDescriptions** descriptions);
/* The rotation sense of the server's quaternions, measured from its stream (the model
 * definitions, which GetDataDescriptions fetches, against the frames) into *report:
 * report->sense is PalluxRotationSenseRightHand, PalluxRotationSenseLeftHand or
 * PalluxRotationSenseUnknown (not known yet), with the frames and residuals the decision rests
 * on. Measured anew on each Initialize, after a restart and when the server's version changes.
 * [any thread] 0, or 3 for a NULL handle or report. */
OSTRA_API int OSTRA_CDECL PalluxClient_GetRotationSense(PalluxClientHandle* client,
                                                        sRotationSenseReport* report);
/* The stream's length unit in millimetres, for the residuals of GetRotationSense only: 1 until
 * set, 1000 for a server that streams metres. [any thread] 0, or 3 for a NULL handle or a
 * value not above 0. */
OSTRA_API int OSTRA_CDECL PalluxClient_SetLengthUnit(PalluxClientHandle* client,
                                                     double millimetresPerUnit);
/* Asks for one frame: the client's own record (the same one each time, rewritten by each
 * later frame reply), or NULL after 500 ms without a reply. [main thread]; the record stays
 * the client's. */
OSTRA_API sFrameOfMocapData* OSTRA_CDECL
PalluxClient_GetLastFrameOfData(PalluxClientHandle* client);
/* Sends a text request and waits up to tries x timeoutMs for the reply; tries 0 and
 * timeoutMs 0 together mean 10 tries of 20 ms. 0: *response points to the reply's bytes
 * (valid until the next request) and *responseBytes holds their count; 3: no reply, *response
 * NULL; 4: not recognised, *response NULL; 1: another kind of reply, *response unchanged.
 * [main thread]; the reply's bytes stay the client's. */
OSTRA_API int OSTRA_CDECL PalluxClient_SendMessageAndWait(PalluxClientHandle* client,
                                                          const char* message, int tries,
                                                          int timeoutMs, void** response,
                                                          int* responseBytes);

/* Process-wide, as their C++ counterparts are: they apply to every client and to the
 * helpers. */
/* The trace handler; NULL removes it. [any thread]; it runs on whichever thread traces. */
OSTRA_API void OSTRA_CDECL PalluxClient_SetMessageCallback(PalluxMessageCallback callback);
/* Highest trace level passed on: 1 progress, 2 notices, 3 failures, 4 per-datagram detail.
 * [any thread] */
OSTRA_API void OSTRA_CDECL PalluxClient_SetVerbosityLevel(int level);
/* Writes the library version: 2, 4, 0, 0. [any thread] */
OSTRA_API void OSTRA_CDECL PalluxClient_Version(unsigned char version[4]);
/* Prints a frame's timecode as "HH:MM:SS:FF.S" into buffer, as much as fits bufferSize with
 * a NUL (28 characters always suffice); nothing for a NULL buffer or a size of 0 or less.
 * Always 1 (the C++ call's true). [any thread] */
OSTRA_API int OSTRA_CDECL PalluxClient_TimecodeStringify(unsigned int timecode,
                                                         unsigned int subframe, char* buffer,
                                                         int bufferSize);

/* The frame queue: frames taken at the reader's own pace instead of in a callback. Once
 * started, every stream frame is packed on the listener thread into one flat buffer and
 * queued; the listener never waits for a reader, and a full queue drops its oldest frame (and
 * counts it). A packed frame is native-endian, every field 4 bytes, in this order:
 *     sPackedFrameHead
 *     sPackedSkeleton   [skeletonCount]
 *     sPackedBody       [rigidBodyCount + segmentCount]   free bodies, then each skeleton's
 *                                                         segments in skeleton order
 *     int               [rigidBodyCount + segmentCount]   marker count of each body above
 *     float[3]          [markerCount]                     their markers, body by body
 *     sPackedMarker     [labeledMarkerCount]
 * The data callback, if any, is still called for each frame after it has been queued. */
typedef struct sPackedFrameHead {
    int frameNumber;
    unsigned int timecode;
    unsigned int timecodeSubframe;
    int rigidBodyCount;
    int skeletonCount;
    int segmentCount; /* over all skeletons */
    int labeledMarkerCount;
    int markerCount; /* over all bodies and segments */
} sPackedFrameHead;
typedef struct sPackedSkeleton {
    int id;
    int segmentCount;
} sPackedSkeleton;
typedef struct sPackedBody {
    int id;
    float x, y, z;
    float qx, qy, qz, qw;
} sPackedBody;
typedef struct sPackedMarker {
    int id;
    float x, y, z;
} sPackedMarker;
typedef struct sFrameQueueCounts {
    long long received; /* frames queued since the start, those below included */
    long long dropped;  /* oldest frames dropped from a full queue */
    long long skipped;  /* older frames passed over by PalluxClient_LatestPackedFrame */
    int queued;
    int capacity;
} sFrameQueueCounts;

/* [main thread] Starts the handle's frame queue with room for `capacity` frames (at least
 * 1): 0; 1 when it was started before (it keeps its capacity); 3 for a null handle or no
 * memory. The queue lives as long as the handle. */
OSTRA_API int OSTRA_CDECL PalluxClient_StartFrameQueue(PalluxClientHandle* client, int capacity);
/* [any thread] The oldest queued frame, copied into buffer and removed, waiting up to
 * timeoutMs for one (0: not at all; below 0: without limit): 0 with *bytes its size; 2 when
 * it does not fit bufferSize (it stays queued; *bytes the size it needs); 5 when none came
 * in time; 6 once the queue is closed and empty; 3 for a null handle or no queue. The caller
 * owns buffer. */
OSTRA_API int OSTRA_CDECL PalluxClient_NextPackedFrame(PalluxClientHandle* client, int timeoutMs,
                                                       void* buffer, int bufferSize, int* bytes);
/* [any thread] The newest queued frame at once, the older ones passed over (counted as
 * skipped): results as PalluxClient_NextPackedFrame, 5 when the queue is empty. */
OSTRA_API int OSTRA_CDECL PalluxClient_LatestPackedFrame(PalluxClientHandle* client, void* buffer,
                                                         int bufferSize, int* bytes);
/* [main thread] Lets the queue's readers of a multicast client receive the stream themselves,
 * which saves a wake-up of a second thread for each frame: a reader in
 * PalluxClient_NextPackedFrame with the queue empty takes the datagrams from the data socket,
 * and PalluxClient_LatestPackedFrame takes in those waiting there, running the client's whole
 * path for each on the reader's thread (the raw and data callbacks too, then on that thread).
 * One reader at a time receives; while several wait at once, or while the stream's datagrams
 * are large for the system's receive buffer (fewer than 64 fit), the listener serves the
 * readers as without. While no reader calls,
 * the listener takes the socket back within 20 ms, and frames are queued (and dropped from a
 * full queue) as before. Call it after PalluxClient_StartFrameQueue; it lasts as long as the
 * handle. 0; 1 when set before; 3 for a null handle, no queue, a unicast client (its stream
 * shares the listener's socket with the replies) or no socket for its wake-up. */
OSTRA_API int OSTRA_CDECL PalluxClient_ReceiveInReader(PalluxClientHandle* client);
/* [any thread] Closes the queue: waiting readers return at once, frames still queued can be
 * taken, no frame is queued any more. Call it, and let the readers return, before
 * PalluxClient_Destroy. 0; 3 for a null handle or no queue. */
OSTRA_API int OSTRA_CDECL PalluxClient_CloseFrameQueue(PalluxClientHandle* client);
/* [any thread] Copies the queue's counts: 0; 3 for a null handle or no queue. */
OSTRA_API int OSTRA_CDECL PalluxClient_GetFrameQueueCounts(PalluxClientHandle* client,
                                                           sFrameQueueCounts* counts);

/* Records of a packed frame made directly as the objects of a language's run-time, for a
 * binding that would otherwise unpack them field by field in that language (the Python package
 * does: there each field costs far more than here). The binding hands over the run-time's own
 * functions, so the module needs neither its headers nor its library; each is called on the
 * caller's thread only, with the run-time's lock held (Python: call through a library handle
 * that keeps the interpreter lock). Objects are the run-time's references: every one made
 * and not handed out is released. */
typedef struct sPackedRecordMaker {
    void*(OSTRA_CDECL* newInt)(long value);       /* Python: PyLong_FromLong */
    void*(OSTRA_CDECL* newFloat)(double value);   /* PyFloat_FromDouble */
    void*(OSTRA_CDECL* newTuple)(ptrdiff_t size); /* PyTuple_New */
    /* PyTuple_SetItem: stores item, taking it over (also when it fails); 0, or not 0 */
    int(OSTRA_CDECL* setItem)(void* tuple, ptrdiff_t index, void* item);
    /* A record of type from the argument tuple (fields,): tuple's own tp_new, for record
     * types deriving from tuple */
    void*(OSTRA_CDECL* newRecord)(void* type, void* arguments, void* keywords);
    void(OSTRA_CDECL* addRef)(void* object);  /* Py_IncRef */
    void(OSTRA_CDECL* release)(void* object); /* Py_DecRef */
} sPackedRecordMaker;

/* [any thread] Bodies first .. first + count - 1 of a packed frame of frameBytes (its free
 * bodies, then each skeleton's segments) as a new tuple of records of bodyType, each made from
 * the tuple (id, x, y, z, qx, qy, qz, qw, markers), markers a tuple of (x, y, z) tuples.
 * `otherwise`, with a reference added, when the bytes do not hold a packed frame with those
 * bodies (nothing else is made then); NULL when the run-time failed to make an object (its
 * error is set) or a function of maker is missing. */
OSTRA_API void* OSTRA_CDECL PalluxClient_MakePackedBodies(const sPackedRecordMaker* maker,
                                                          const void* frame, int frameBytes,
                                                          int first, int count, void* bodyType,
                                                          void* otherwise);
/* [any thread] The labeled markers of a packed frame as a new tuple of records of markerType,
 * each made from the tuple (id, x, y, z); `otherwise` or NULL as
 * PalluxClient_MakePackedBodies. */
OSTRA_API void* OSTRA_CDECL PalluxClient_MakePackedLabeledMarkers(const sPackedRecordMaker* maker,
                                                                  const void* frame, int frameBytes,
                                                                  void* markerType,
                                                                  void* otherwise);

#ifdef __cplusplus
}
#endif
