// The simulator's inner state, shared by its files: SimServer.cpp (sockets, command port, the
// synthetic stream) and SimReplay.cpp (the stream of a recorded take).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/pallux-sim/SimAccount.h"
#include "tools/pallux-sim/SimFaults.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/SimServer.h"
#include "tools/pallux-sim/SimSocket.h"
#include "tools/pallux-sim/SimTexts.h"
#include "tools/pallux-sim/TakeReplay.h"

namespace ostra::sim {

struct SimServer::Impl {
    explicit Impl(const SimOptions& o) : options(o), faults(o) {}

    SimOptions options;
    std::unique_ptr<SimScene> scene;  // made once the options are known to be good
    FaultPlan faults;                 // stream thread only
    SimAccount account;               // stream thread only, once started
    std::function<void(const std::string&)> log;

    std::string error;
    bool started = false;
    bool socketsStarted = false;
    uint32_t localAddress = 0;
    uint32_t groupAddress = 0;
    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    SimSocket commandSocket;
    SimSocket dataSocket;
    std::unique_ptr<TakeReplay> take;  // --replay: the take served instead of the scene

    // What the command thread answers with; a replay changes it as the take goes on.
    std::mutex servedMutex;
    std::vector<uint8_t> pingReply;
    std::vector<uint8_t> modelDefinition;
    std::vector<uint8_t> lastReplayedFrame;  // replay: the answer to a frame request
    TextContext served{0.0, "", 0, 0, 0};

    std::thread commandThread;
    std::thread streamThread;
    std::mutex stopMutex;  // one Stop at a time

    std::mutex stateMutex;
    std::condition_variable stateChanged;
    bool stopping = false;
    bool done = false;

    // A unicast client and when it last pinged: one silent for --client-timeout is gone (its
    // port may belong to another program by now), and the stream to it stops.
    struct Client {
        Endpoint at;
        std::chrono::steady_clock::time_point heard;
    };
    std::mutex clientsMutex;
    std::vector<Client> clients;

    std::atomic<uint64_t> pings{0}, answered{0}, framesSent{0}, framesGenerated{0}, malformed{0},
        restarts{0}, sendFailures{0};
    std::atomic<int64_t> lastIndex{0};
    std::atomic<int32_t> lastFrameNumber{0};
    std::atomic<int32_t> nextFrameNumber{0};
    FaultTally tally;  // copied from the stream thread under stateMutex
    std::atomic<uint64_t> clientCount{0};

    void Say(const std::string& line) {
        if (log) {
            log(line);
        }
    }

    bool Stopping() {
        std::lock_guard<std::mutex> lock(stateMutex);
        return stopping;
    }

    bool OpenSockets();
    void CommandLoop();
    void Answer(const uint8_t* datagram, int length, Endpoint from);
    void NoteClient(Endpoint from, const uint8_t* payload, int payloadBytes);
    // Under clientsMutex: forgets the unicast clients silent for longer than --client-timeout
    // and returns them.
    std::vector<Endpoint> DropSilentClients();
    void StreamLoop();
    // Sends one frame's datagrams and keeps the fault tally; the end of the stream sends the
    // frame still held back and wakes Wait.
    void SendFrames(const std::vector<Outgoing>& batch);
    void EndStream();
    void ReplayLoop();
    void ServeIdentity(const std::vector<unsigned char>& identity);
    bool StartReplay();
    // Sends to the group, or to every client in unicast mode; `frames`: count them as frames.
    void SendStream(const std::vector<Outgoing>& batch, bool frames = true);
    std::vector<uint8_t> FrameDatagram(int64_t index, int32_t frameNumber,
                                       std::vector<CountField>* counts) const;
    int32_t FrameNumberOf(int64_t index) const;
    SimCounters Counters();
    void Shut();
};

}  // namespace ostra::sim
