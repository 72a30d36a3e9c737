#include "client/HostNameLookup.h"

#include "client/ClientTrace.h"
#include "platform/DetachedThread.h"

namespace ostra::client {

namespace {

constexpr int kNameBytes = 256;

}  // namespace

// What the engine and its lookup thread share; the thread holds it for as long as it runs.
struct HostNameLookup::Shared {
    std::mutex mutex;
    HostNameLookup::Receiver receiver;  // empty once the engine has gone
    HostNameLookup::Resolver resolver = &ostra::net::HostNameByAddress;
    unsigned connection = 0;  // the engine's current connection
    bool running = false;     // a lookup thread exists
    bool wanted = false;      // a lookup waits to be taken up by that thread
    in_addr address = {};
    unsigned wantedFor = 0;  // the connection that asked
};

HostNameLookup::HostNameLookup(Receiver receiver) : shared_(std::make_shared<Shared>()) {
    shared_->receiver = std::move(receiver);
}

HostNameLookup::~HostNameLookup() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->receiver = nullptr;
    shared_->wanted = false;
}

void HostNameLookup::NewConnection() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->connection;
    shared_->wanted = false;
}

void HostNameLookup::SetResolver(Resolver resolver) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->resolver = resolver;
}

bool HostNameLookup::Start(in_addr address) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wanted = true;
    shared_->address = address;
    shared_->wantedFor = shared_->connection;
    if (shared_->running)
        return true;  // taken up when the running lookup is done
    std::shared_ptr<Shared> shared = shared_;
    shared_->running = ostra::StartDetachedThread([shared] { Run(shared); });
    if (!shared_->running)
        shared_->wanted = false;
    return shared_->running;
}

void HostNameLookup::Run(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        in_addr address;
        unsigned connection;
        Resolver resolver;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->wanted || !shared->receiver) {
                shared->running = false;
                return;
            }
            shared->wanted = false;
            address = shared->address;
            connection = shared->wantedFor;
            resolver = shared->resolver;
        }
        char name[kNameBytes] = {};
        const bool found = resolver(address, name, sizeof name) == 0;
        name[sizeof name - 1] = '\0';
        bool failed = false;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->receiver && connection == shared->connection) {
                shared->receiver(found ? name : nullptr);
                failed = !found;
            }
        }
        // Only for a lookup the engine still wants; traced outside the lock, which the
        // engine's destruction may be waiting for.
        if (failed)
            TraceClient(3, "[Client] Unable to get host information.");
    }
}

}  // namespace ostra::client
