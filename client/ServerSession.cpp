/*
 * Keeps the server's description, endpoint and version state under one lock and publishes a copy
 * of what the listeners need as a SessionView. Begin clears the state for a connection,
 * AcceptPingReply fills in identity and version, Connect marks it connected, and Relearn withdraws
 * the version until the next accepted reply. Each of these ends a change with PublishLocked,
 * without which View would go on returning the old state.
 */
#include "client/ServerSession.h"

#include <cstdio>
#include <cstring>

namespace ostra::client {

ServerSession::ServerSession() : view_(SessionView()) {
    std::memset(&description_, 0, sizeof description_);
    std::memset(&endpoint_, 0, sizeof endpoint_);
}

// Call with lock_ held. Only the fields derived from description_ and endpoint_ are refreshed
// here; the version flags and counters must be set in now_ beforehand.
void ServerSession::PublishLocked() {
    std::memcpy(&now_.hostAddress, description_.hostIP, sizeof now_.hostAddress);
    now_.commandPort = endpoint_.sin_port;
    now_.protocol = PalluxProtocol{description_.protocolVer[0], description_.protocolVer[1]};
    std::memcpy(now_.hostVer, description_.hostVer, sizeof now_.hostVer);
    now_.connected = description_.connected != 0;
    view_.Write(now_);
}

void ServerSession::Begin(in_addr server, unsigned short commandPort) {
    std::lock_guard<std::mutex> lock(lock_);
    std::memset(&endpoint_, 0, sizeof endpoint_);
    endpoint_.sin_family = AF_INET;
    endpoint_.sin_port = htons(commandPort);
    endpoint_.sin_addr = server;
    std::memset(&description_, 0, sizeof description_);
    std::memcpy(description_.hostIP, &server, 4);
    // now_ is changed field by field, not replaced: connection and versionChanges must go on
    // counting for readers to notice a change.
    now_.versionKnown = false;
    now_.relearning = false;
    ++now_.connection;
    nameLookedUp_ = false;
    PublishLocked();
}

ServerSession::PingNews ServerSession::AcceptPingReply(const sockaddr_in& from,
                                                       const sPeerIdentity& peer) {
    PingNews news;
    std::lock_guard<std::mutex> lock(lock_);
    uint32_t host;
    std::memcpy(&host, description_.hostIP, sizeof host);
    // While the address is zero a reply from any host is taken, and its sender becomes the server.
    // After that only the address must match; the port may differ and is taken over below.
    if (host != 0 && host != from.sin_addr.s_addr) {
        news.otherHost = true;
        return news;
    }
    // Each reply sets the version: a restarted server may speak another one. Records decoded
    // under the old one start empty (versionChanges): sections the new version lacks would
    // keep what the old server sent.
    news.was[0] = description_.protocolVer[0];
    news.was[1] = description_.protocolVer[1];
    // Worked out before the copies below overwrite the old version. Answered() also holds during
    // relearning, so 3.1 followed by 4.0 after a restart is a change, while the first reply on a
    // connection, against the zeros Begin left, is not.
    news.changed = now_.Answered() && (news.was[0] != peer.protocolVersion[0] ||
                                       news.was[1] != peer.protocolVersion[1]);
    endpoint_.sin_addr = from.sin_addr;
    endpoint_.sin_port = from.sin_port;
    std::memcpy(description_.hostApp, peer.appName, sizeof description_.hostApp);
    std::memcpy(description_.hostVer, peer.appVersion, 4);
    std::memcpy(description_.hostIP, &from.sin_addr, 4);
    std::memcpy(description_.protocolVer, peer.protocolVersion, 4);
    if (news.changed)
        ++now_.versionChanges;
    // Read before the flag is cleared, or the caller would never hear of it.
    news.relearnt = now_.relearning;
    now_.relearning = false;
    now_.versionKnown = true;
    PublishLocked();
    return news;
}

bool ServerSession::Connect(sServerDescription* known) {
    std::lock_guard<std::mutex> lock(lock_);
    if (description_.connected)
        return false;
    // Set before the copy, so *known already says connected. Begin zeroes it, which lets the next
    // connection return true again.
    description_.connected = 1;
    PublishLocked();
    *known = description_;
    return true;
}

bool ServerSession::Relearn() {
    std::lock_guard<std::mutex> lock(lock_);
    if (!now_.versionKnown)
        return false;  // already waiting for a reply
    now_.versionKnown = false;
    // Keeps Answered() true while versionKnown is false, which AcceptPingReply needs to recognise
    // a changed version.
    now_.relearning = true;
    PublishLocked();
    return true;
}

int ServerSession::Description(sServerDescription* target) const {
    std::lock_guard<std::mutex> lock(lock_);
    // A null target gives the same 3 as an unknown address.
    if (target == nullptr || description_.hostIP[0] == 0)
        return 3;
    std::memcpy(target, &description_, sizeof description_);
    return 0;
}

void ServerSession::SetHostName(const char* name) {
    std::lock_guard<std::mutex> lock(lock_);
    std::snprintf(description_.hostName, sizeof description_.hostName, "%s", name);
}

sockaddr_in ServerSession::Endpoint() const {
    std::lock_guard<std::mutex> lock(lock_);
    return endpoint_;
}

bool ServerSession::FirstLookupOf(in_addr address) {
    std::lock_guard<std::mutex> lock(lock_);
    // Begin clears nameLookedUp_, so the same address is looked up again on a new connection.
    if (nameLookedUp_ && nameLookedUpFor_.s_addr == address.s_addr)
        return false;
    nameLookedUp_ = true;
    nameLookedUpFor_ = address;
    return true;
}

}  // namespace ostra::client
