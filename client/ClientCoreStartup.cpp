// ClientCore: start-up and shut-down of the engine.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "client/ClientCore.h"
#include "client/ClientTrace.h"
#include "client/EngineTrace.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

namespace {

// Brings the client up in a fixed order and takes it down again. PrepareInitialize checks the
// settings, starts the socket library, settles both addresses and begins a new session; Initialize
// then opens the listeners, pings and starts the keep-alive thread. Uninitialize ends the threads
// before it releases the library they use. The callback and multicast setters take stateLock_,
// under which the multicast group is also read here.
constexpr int kMaxLocalAddresses = 10;
constexpr int kAddressTextBytes = 16;

// The address is held in network byte order, so its bytes in memory are already in written order
// on any machine.
void FormatAddress(in_addr address, char text[kAddressTextBytes]) {
    const unsigned char* octet = reinterpret_cast<const unsigned char*>(&address);
    std::snprintf(text, kAddressTextBytes, "%d.%d.%d.%d", octet[0], octet[1], octet[2], octet[3]);
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

int ClientCore::Initialize(char* myAddress, char* serverAddress, int commandPort) {
    // A data port of 0 means none given: the one already set stays.
    return Initialize(myAddress, serverAddress, commandPort, 0);
}

// Returns 0 when the engine runs, 1 when it was already initialized, and otherwise the code of the
// step that failed.
int ClientCore::Initialize(char* myAddress, char* serverAddress, int commandPort, int dataPort) {
    int result = 0;
    if (!PrepareInitialize(myAddress, serverAddress, commandPort, dataPort, true, &result)) {
        return result;
    }
    TraceClient(1, "[Client] Initializing command listener.");
    result = StartCommandListener();
    if (result != 0) {
        // PrepareInitialize has succeeded by now and started the socket library, so this failure
        // has to release it.
        ReleaseSocketLibrary();
        return result;
    }
    TraceClient(1, "[Client] Initializing data listener.");
    in_addr group;
    {
        // SetMulticastAddress may write the group from another thread; the copy lets StartData run
        // without the lock.
        std::lock_guard<std::mutex> lock(stateLock_);
        group = multicastAddress;
    }
    transport_.StartData(localAddress, this->dataPort, group);  // the port kept or just set
    Pause(10);
    SendPing();
    // Gives the server a moment to answer before the caller goes on. No reply is checked for, so
    // the 0 returned does not mean that the server was reached.
    Pause(100);
    initialized = 1;
    // Comes after SendPing, because both fill pingPacket_, which the new thread then sends on its
    // own. If that thread cannot start, Initialize still returns 0.
    StartKeepAlive();
    return 0;
}

bool ClientCore::SettingsUsable(int newCommandPort, int newDataPort, bool multicast) {
    constexpr int kHighestPort = 65535;
    // Ports are stored in 16 bits: 70000 would silently become 4464. Zero and negative values
    // pass, since they mean that the present port is kept.
    if (newCommandPort > kHighestPort) {
        TraceEngine(3, "[Client] Invalid command port %d: a port is 1 to 65535.", newCommandPort);
        return false;
    }
    if (newDataPort > kHighestPort) {
        TraceEngine(3, "[Client] Invalid data port %d: a port is 1 to 65535.", newDataPort);
        return false;
    }
    if (!multicast)
        return true;  // the group and the data port play no part
    char group[sizeof multicastText];
    {
        // Copied under the lock so that the conversion and the trace below work on one unchanging
        // text.
        std::lock_guard<std::mutex> lock(stateLock_);
        std::memcpy(group, multicastText, sizeof group);
    }
    in_addr address;
    address.s_addr = inet_addr(group);
    const unsigned char first = reinterpret_cast<const unsigned char*>(&address)[0];
    if (address.s_addr == INADDR_NONE || first < 224 || first > 239) {
        TraceEngine(3,
                    "[Client] Invalid multicast group \"%s\": not a multicast address (224.0.0.0 "
                    "to 239.255.255.255).",
                    group);
        return false;
    }
    // Compares the ports that will be in force, not just those given: command port 1511 with no
    // data port is refused if the stored data port is 1511.
    const int command = newCommandPort > 0 ? newCommandPort : commandPort;
    const int data = newDataPort > 0 ? newDataPort : dataPort;
    if (command == data) {
        TraceEngine(3, "[Client] Invalid data port %d: the same as the command port.", data);
        return false;
    }
    return true;
}

// Writes *result only when it returns false; on success the caller's value is left alone.
bool ClientCore::PrepareInitialize(char* myAddress, char* serverAddress, int newCommandPort,
                                   int newDataPort, bool multicast, int* result) {
    if (initialized == 1) {
        TraceClient(2, "[Client] Already Initialized.");
        *result = 1;
        return false;
    }
    // Settings no server can be reached with are refused before anything starts: cut to 16
    // bits, or joined to no multicast group, the client would report success and never see a
    // frame.
    if (!SettingsUsable(newCommandPort, newDataPort, multicast)) {
        *result = 3;
        return false;
    }

    const int startError = WSAStartup(MAKEWORD(2, 2), &wsaData);
    if (startError != 0) {
        WSACleanup();
        TraceEngine(3, "[Client] WSAStartup failed (error: %d)\n", startError);
        initialized = 0;
    } else {
        // Each successful WSAStartup needs its own WSACleanup; the count lets ReleaseSocketLibrary
        // make exactly as many calls.
        ++socketLibraryStarts_;
    }
    // Every failure below leaves nothing behind, the socket library included.
    auto fail = [this, result]() {
        ReleaseSocketLibrary();
        *result = 3;
        return false;
    };

    // The cast loses nothing, as SettingsUsable has refused anything above 65535.
    if (newCommandPort > 0)
        commandPort = static_cast<unsigned short>(newCommandPort);
    if (newDataPort > 0)
        dataPort = static_cast<unsigned short>(newDataPort);

    unsigned long addresses[kMaxLocalAddresses] = {};
    const int found = PalluxHelper::GetLocalIPAddresses(addresses, kMaxLocalAddresses);
    if (found < 0) {
        TraceClient(3, "[Client] Unable to find local system.");
        return fail();
    }
    if (found == 0) {
        TraceClient(3, "[Client] Unable to find local NIC cards.");
        return fail();
    }

    const bool addressGiven = myAddress != nullptr && myAddress[0] != '\0';
    const char* prefix;
    if (addressGiven) {
        // Text that is no address converts to 255.255.255.255, which is no interface either
        // (and on Linux a socket would even bind to it).
        if (PalluxHelper::IPAddress_StringToAddr(myAddress, &localAddress) != 0 ||
            localAddress.s_addr == INADDR_NONE) {
            TraceEngine(3, "[Client] Unable to find NIC Card Address \"%s\"", myAddress);
            return fail();
        }
        prefix = "[Client] Initializing using my address: ";
    } else {
        if (found > 1)
            TraceClient(2, "[Client] Init detected more than 1 NIC card.  Using First.");
        localAddress.s_addr = static_cast<decltype(localAddress.s_addr)>(addresses[0]);
        prefix = "[Client] Initializing using ethernet address: ";
    }
    char localText[kAddressTextBytes];
    FormatAddress(localAddress, localText);
    TraceEngine(1, "%s%s", prefix, localText);
    const std::size_t localTextBytes = std::strlen(localText) + 1;
    // An empty address is also an output: the chosen one is written back, so the caller's buffer
    // needs room for up to 16 bytes.
    if (!addressGiven && myAddress != nullptr)
        std::memcpy(myAddress, localText, localTextBytes);

    if (serverAddress == nullptr) {
        TraceClient(3, "[Client] Unable to convert \"(null)\" to IP Address for Host");
        return fail();
    }
    // An empty server address means this same computer. It is filled in place too, with the same
    // need for room, and then converted below like a given one.
    if (serverAddress[0] == '\0')
        std::memcpy(serverAddress, localText, localTextBytes);
    // A host name is not resolved: it converts to 255.255.255.255, and the ping would go to
    // every computer on the network. Only the broadcast address written as such may give that.
    if (PalluxHelper::IPAddress_StringToAddr(serverAddress, &this->serverAddress) != 0 ||
        (this->serverAddress.s_addr == INADDR_NONE &&
         std::strcmp(serverAddress, "255.255.255.255") != 0)) {
        TraceEngine(3, "[Client] Unable to convert \"%s\" to IP Address for Host", serverAddress);
        return fail();
    }

    // A new connection: the stream's thread starts its state afresh at its next frame (the
    // unicast start-up may find its listener still running from an attempt whose ping could
    // not be sent).
    session_.Begin(this->serverAddress, commandPort);
    hostLookup_->NewConnection();
    replies_.ClearRequestedFrame();
    replies_.Open();
    // The former server's models must not judge the new stream. The release store pairs with the
    // acquire loads on the stream's thread.
    streamModels_.store(nullptr, std::memory_order_release);
    // Made before the listeners are opened, because RequestPromptPing tests and sets it from their
    // threads; a later start uses the same event again.
    if (!keepAliveWake_)
        keepAliveWake_.reset(new ostra::Event(false));
    // A request left over from before would make RequestPromptPing see one pending and skip the
    // wake-up.
    promptPing_ = false;
    return true;
}

int ClientCore::StartCommandListener() {
    // A listener that is already open is kept and counts as success.
    if (transport_.CommandOpen())
        return 0;
    const SOCKET socket =
        PalluxHelper::CreateSocketForBroadcasting(localAddress.s_addr, localCommandPort);
    if (socket == INVALID_SOCKET) {
        TraceClient(3, "[Client] Error initializing broadcast socket.");
        return 3;
    }
    return transport_.StartCommand(socket);
}

int ClientCore::SendPing() {
    unsigned char version[4];
    PalluxHelper::PalluxVersion(version);
    BuildPing(pingPacket_, version);
    return SendDatagram(pingPacket_);
}

int ClientCore::SendDatagram(const sDatagram& datagram) {
    // The endpoint is asked for at each send, so pings follow the session's current one.
    const sockaddr_in to = session_.Endpoint();
    return transport_.Send(datagram, to);
}

int ClientCore::Uninitialize() {
    // -1 tells the caller that there was nothing to stop.
    if (initialized == 0)
        return -1;
    StopListening();
    hostLookup_->NewConnection();  // a lookup still running is not waited for, and not taken
    ReleaseSocketLibrary();
    // Lowered only after the keep-alive thread has been joined; left true, it would end the next
    // start's loop at once.
    stopping = false;
    initialized = 0;
    return 0;
}

void ClientCore::StopListening() {
    // Raised before the event is set: the woken loop tests it and ends, instead of sleeping until
    // its next ping is due.
    stopping = true;
    // Not joinable when the thread could not be started, in which case there is nothing to wake or
    // wait for.
    if (keepAliveThread_.joinable()) {
        keepAliveWake_->Set();
        keepAliveThread_.join();
    }
    // Stopped after the keep-alive thread, which sends through it.
    transport_.Stop();
}

void ClientCore::ReleaseSocketLibrary() {
    for (; socketLibraryStarts_ > 0; --socketLibraryStarts_)
        WSACleanup();
}

int ClientCore::SetDataCallback(DataCallbackFunc callback, void* user) {
    std::lock_guard<std::mutex> lock(stateLock_);
    // Function and user pointer are written as one pair, so a listener does not combine a new
    // callback with an old user value. The lock only keeps setters apart; the listeners read
    // without it.
    dataCallback_.Write(DataCallbackPair{callback, user});
    return 0;
}

int ClientCore::SetRawCallback(RawCallbackFunc callback, void* user) {
    std::lock_guard<std::mutex> lock(stateLock_);
    rawCallback_.Write(RawCallbackPair{callback, user});
    // Spares the listener reading the pair for each datagram while no tap is set.
    rawTapSet_.store(callback != nullptr, std::memory_order_relaxed);
    return 0;
}

void ClientCore::SetMulticastAddress(const char* address) {
    if (address == nullptr)
        return;
    std::lock_guard<std::mutex> lock(stateLock_);
    // Stored even when it is no address, so that SettingsUsable can refuse it and name it at the
    // next start; text too long for the buffer is cut.
    std::snprintf(multicastText, sizeof multicastText, "%s", address);
    multicastAddress.s_addr = inet_addr(multicastText);
}
