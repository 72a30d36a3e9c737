// UnicastClientCore: the engine behind PalluxClient in unicast mode. Everything, replies and
// the frame stream alike, arrives at the one command socket; there is no multicast group, no
// data socket and no data listener.
//
// A PLX_FRAME_OF_DATA from the server's command port is the reply to a frame request; one from
// any other port of the server belongs to the stream. Stream frames from any other address are
// ignored (traced at level 4, not passed to the callback), like every reply that does not come
// from the server: the socket is open to anyone who knows its port.
#pragma once

#include "client/ClientCore.h"

class UnicastClientCore : public ClientCore {
public:
    UnicastClientCore() : ClientCore(true) {}

    using ClientCore::Initialize;
    // As ClientCore::Initialize, with the command socket only. When the ping cannot be sent the
    // result is 3 and the socket and its listener stay for the next attempt, which reuses them.
    int Initialize(char* myAddress, char* serverAddress, int commandPort, int dataPort) override;
};
