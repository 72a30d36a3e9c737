// ClientCore: the client engine behind PalluxClient in multicast mode, and the base of the
// unicast engine. It owns the sockets, listener threads, buffers and records of one client.
#pragma once

#include "client/PalluxRecords.h"

class ClientCore {
public:
    ClientCore();
    virtual ~ClientCore();
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // ---- Engine operations (start-up, listeners, requests) ----

    // ---- Decoders: turn payloads into records under the server's protocol version ----

    // ---- Record ownership ----

protected:
    // ---- Engine state ----
    sServerDescription serverDescription;  // protocolVer governs decoding
};
