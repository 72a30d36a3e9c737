// The client interface for programs that receive the stream: the records, PalluxClient and
// PalluxHelper. Installed as OstraMoCap/PalluxClient.h; the headers it brings in sit beside it.
//
//     PalluxClient client(0);                     // 0 multicast, any other value unicast
//     client.SetDataCallback(OnFrame, &state);    // called on a listener thread
//     char local[16] = "127.0.0.1", server[16] = "127.0.0.1";
//     if (client.Initialize(local, server) != 0) { ... }
//     sServerDescription description;             // description.connected: it answered
//     client.GetServerDescription(&description);
//     sDataDescriptions* models = nullptr;
//     client.GetDataDescriptions(&models);        // owned by the client
//     ...
//     client.Uninitialize();
#pragma once

#include "PalluxExport.h"
#include "PalluxHelper.h"
#include "PalluxRecords.h"
#include "RotationSense.h"
#include "SocketTypes.h"

class ClientCore;
struct PalluxClientHandle;
namespace ostra::client {
class SenseTap;
}

// Threads: "[main thread]" is the thread that owns the client (one thread at a time, never from
// inside one of the client's callbacks); "[data thread]" is a listener thread of the client,
// where its callbacks run; "[any thread]" may be any, at the same time as the others.
class OSTRA_API PalluxClient {
public:
    // A multicast client. [main thread]
    PalluxClient();
    // 0: a multicast client; any other value: a unicast client. [main thread]
    explicit PalluxClient(int iConnectionType);
    // Ends the client's threads and closes its sockets. [main thread]
    ~PalluxClient();
    PalluxClient(const PalluxClient&) = delete;
    PalluxClient& operator=(const PalluxClient&) = delete;

    // Starts the client. szMyAddress: the local interface as dotted text; null or empty means
    // the first one, and an empty buffer (of at least 16 characters) receives the address
    // chosen. szServerAddress (not null): the server; empty means this computer, and then it
    // receives the local address. Ports of 0 or less keep the current ones, 1510 (command)
    // and 1511 (multicast data) at first; a unicast client stores the data port unused.
    // 0 success, 1 already initialised, 3 failure. [main thread]
    int Initialize(char* szMyAddress, char* szServerAddress);
    int Initialize(char* szMyAddress, char* szServerAddress, int iServerCommandPort);
    int Initialize(char* szMyAddress, char* szServerAddress, int iServerCommandPort,
                   int iServerDataPort);
    // Stops the client: 0, or -1 when it is not initialised. Returns at once, even while the
    // server's host name is still being looked up. [main thread]
    int Uninitialize();

    // Writes the library version: 2, 4, 0, 0. [any thread]
    void PalluxVersion(unsigned char Version[4]);

    // The function that receives each decoded stream frame, on a listener thread of the
    // client; the frame is valid for the duration of the call. Set it before Initialize. 0.
    // Frames come only from the server's address, and only once the server has answered the
    // client's ping with its protocol version (the client pings again every 2 s, and at once
    // when the stream looks like a restarted server's); frames before that are dropped.
    // [main thread], before Initialize; the callback runs on the [data thread].
    int SetDataCallback(void (*CallbackFunction)(sFrameOfMocapData* pFrameOfData, void* pUserData),
                        void* pUserData = nullptr);
    // The function that sees every datagram taken from the server (its address checked), whole
    // as it arrived and before it is decoded: ping replies, replies to requests, frames and
    // messages, on the listener thread that received it. The bytes are valid for the duration
    // of the call; the call holds up that listener, so it only copies. Null removes it. 0.
    // [any thread]; the callback runs on the [data thread] that received the datagram.
    int SetRawCallback(void (*CallbackFunction)(const char* datagram, int bytes, void* pUserData),
                       void* pUserData = nullptr);
    // The function that receives the trace messages, for every client and PalluxHelper of the
    // process, on whichever thread traces. 0. [any thread]
    int SetMessageCallback(void (*CallbackFunction)(int level, char* message));
    // Highest trace level passed on (1 progress, 2 notices, 3 failures, 4 per-datagram
    // detail), for the whole process. [any thread]
    void SetVerbosityLevel(int level);

    // Copies what is known of the server: 0, or 3 while no server address is known.
    // pServerDescription->connected tells whether the server has answered. [any thread]
    int GetServerDescription(sServerDescription* pServerDescription);
    // Asks for the model definitions: their number, with *pDataDescriptions pointing to the
    // client's record (valid until the client is destroyed; one record per answered request);
    // 0 with the pointer unchanged when the server does not answer. [main thread]
    int GetDataDescriptions(sDataDescriptions** pDataDescriptions);

    // Sends a text request and waits for the reply (10 tries of 20 ms). 0: *ppServerResponse
    // points to the reply's bytes, *pResponseSize their count, valid until the next request;
    // 3: no reply; 4: the server did not recognise the request; 1: another reply came.
    // A request sent more than once may be answered once for each try, and a reply does not
    // say which try it answers: a request answered on try k > 1 listens on, before it returns,
    // for the answers of its other tries and drops them (a level-4 trace says so), for at most
    // about (k - 1) waits after its reply and one wait more. An answer later than that is taken
    // by the next request: the protocol cannot tell it from that request's own.
    // The requests, in unicast mode: not from inside the data callback, which runs on the
    // thread that receives the replies; there they fail at once (3, null, 0) with a level-3
    // trace. Multicast clients may make them there. [main thread]; the reply stays the
    // client's.
    int SendMessageAndWait(const char* szMessage, void** ppServerResponse, int* pResponseSize);
    int SendMessageAndWait(const char* szMessage, int tries, int timeout, void** ppServerResponse,
                           int* pResponseSize);
    // Sends the text as a message string, without waiting. SendMessage1 is the same call.
    // [main thread]
    void SendMessageA(const char* szMessage);
    void SendMessage1(const char* szMessage);

    // The rotation sense of the server's quaternions, measured from its stream (the model
    // definitions, which GetDataDescriptions fetches, against the frames): right-hand, left-hand
    // or not known yet, with the frames and residuals the decision rests on. Measured anew on
    // each Initialize, when the client sees the server start its numbering again and when the
    // server's version changes. The records themselves keep the rotations as the server sent them.
    // [any thread] 0, or 3 for a null report.
    int GetRotationSense(sRotationSenseReport* report);
    // The stream's length unit in millimetres, for the residuals of GetRotationSense only: 1
    // (millimetres) until set; 1000 for a server that streams metres. [any thread] 0, or 3 for
    // a value that is not above 0.
    int SetLengthUnit(double millimetresPerUnit);

    // Asks for one frame: the client's own record (the same one each time, rewritten by each
    // later frame reply), or null after 500 ms without a reply. [main thread]; the record stays
    // the client's.
    sFrameOfMocapData* GetLastFrameOfData();

    // The multicast group to join as dotted text; takes effect at the next Initialize.
    // [any thread]
    void SetMulticastAddress(const char* szMulticast);

    // Unpacks a frame's timecode: always true. [any thread]
    bool DecodeTimecode(unsigned int inTimecode, unsigned int inTimecodeSubframe, int* hour,
                        int* minute, int* second, int* frame, int* subframe);
    // Prints it as "HH:MM:SS:FF.S" into Buffer (28 characters always suffice): always true.
    // [any thread]
    bool TimecodeStringify(unsigned int inTimecode, unsigned int inTimecodeSubframe, char* Buffer,
                           int BufferSize);

private:
    friend struct ::PalluxClientHandle;  // the C interface's frame queue reaches the engine
    ClientCore* engine;                  // owned
    [[maybe_unused]] int mode;           // 0 multicast, any other value unicast
    ostra::client::SenseTap* senseTap_;  // owned; the engine's data callback
};
