// The engine's reverse lookup of its server's host name. A name server that does not answer
// holds a lookup for many seconds, so it runs on a detached thread (platform/DetachedThread.h)
// into a buffer of its own, and the engine never waits for it: the name reaches the engine only
// if the engine is still there and still on the connection that asked for it.
//
// One thread at a time per engine: a lookup asked for while one runs is taken up by that
// thread when it is done, so a silent name server cannot pile up threads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/Sockets.h"

namespace ostra::client {

class HostNameLookup {
public:
    // The resolver: ostra::net::HostNameByAddress, or a stand-in of the tests.
    using Resolver = int (*)(in_addr address, char* name, int nameLength);
    // Takes the result on the lookup thread, with the lookup's lock held (so the engine cannot
    // go meanwhile): the name, or null when none was found.
    using Receiver = std::function<void(const char* name)>;

    explicit HostNameLookup(Receiver receiver);
    // The engine is going: no result reaches it after this returns.
    ~HostNameLookup();
    HostNameLookup(const HostNameLookup&) = delete;
    HostNameLookup& operator=(const HostNameLookup&) = delete;

    // A new connection (or none): results of lookups asked for before are dropped.
    void NewConnection();
    // Looks up `address` for the current connection. False when no thread could be started.
    bool Start(in_addr address);
    void SetResolver(Resolver resolver);

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace ostra::client
