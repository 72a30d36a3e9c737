// The C functions: each forwards to PalluxClient or PalluxHelper, after the checks that C
// callers get and C++ callers do not (null handles, read-only texts, ports beyond 65535).
#include "client/PalluxC.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "client/ClientTrace.h"
#include "client/PalluxCHandle.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

namespace {

constexpr int kFailure = 3;
constexpr int kMaxPort = 65535;
constexpr std::size_t kAddressText = 16;  // what the C++ call may write back: "a.b.c.d" + NUL

// A writable copy of a caller's text, with room for the address the C++ call writes into an
// empty one.
std::vector<char> WritableCopy(const char* text) {
    const std::size_t length = std::strlen(text);
    std::vector<char> copy(length + 1 > kAddressText ? length + 1 : kAddressText, '\0');
    std::memcpy(copy.data(), text, length);
    return copy;
}

// The dotted form of the interface address the client took from `given` (the text passed to
// it, where it wrote the address it chose into an empty one); the same conversion it made.
void StoreLocalAddress(char* given, char out[kAddressText]) {
    in_addr address;
    if (PalluxHelper::IPAddress_StringToAddr(given, &address) != 0) {
        out[0] = '\0';
        return;
    }
    PalluxHelper::IPAddress_LongToString(address.s_addr, out);
}

std::atomic<PalluxMessageCallback> messageCallback{nullptr};

void ForwardMessage(int level, char* message) {
    const PalluxMessageCallback callback = messageCallback.load();
    if (callback != nullptr)
        callback(level, message);
}

// Stores the caller's callback `which` of the handle, then lets `alsoHeld` act on the handle
// with the same lock held: 0, or 3 for a null handle.
template <typename Function, typename Also>
int SetCallback(PalluxClientHandle* client, CallerCallback<Function> PalluxClientHandle::*which,
                Function callback, void* user, Also alsoHeld) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    std::lock_guard<std::mutex> hold(client->callbackLock);
    client->*which = {callback, user};
    alsoHeld(*client);
    return 0;
}

}  // namespace

extern "C" {

PalluxClientHandle* PalluxClient_Create(int connectionType) {
    // Out of memory is the only exception of the C++ calls; none may reach a C caller.
    PalluxClientHandle* handle;
    try {
        handle = new PalluxClientHandle(connectionType);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    handle->client.SetDataCallback(DeliverFrame, handle);
    return handle;
}

void PalluxClient_Destroy(PalluxClientHandle* client) {
    if (client == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(client->callbackLock);
        client->closing = true;
    }
    // Its own listener thread cannot wait for itself to end: the handle goes once the
    // callback has returned.
    if (DestroyAfterOwnCallback(client))
        return;
    delete client;
}

int PalluxClient_Initialize(PalluxClientHandle* client, const char* myAddress,
                            const char* serverAddress, int commandPort, int dataPort) {
    if (client == nullptr || commandPort > kMaxPort || dataPort > kMaxPort)
        return kFailure;
    HandleCall call(client);
    try {
        // An empty local text (or none) asks for the first interface, and receives its address.
        std::vector<char> local = WritableCopy(myAddress != nullptr ? myAddress : "");
        std::vector<char> server;
        if (serverAddress != nullptr)
            server = WritableCopy(serverAddress);
        const int result = client->client.Initialize(
            local.data(), serverAddress != nullptr ? server.data() : nullptr, commandPort,
            dataPort);
        if (result == 0)
            StoreLocalAddress(local.data(), client->localAddress);
        return result;
    } catch (const std::bad_alloc&) {
        return kFailure;
    }
}

int PalluxClient_LocalAddress(PalluxClientHandle* client, char* buffer, int bufferSize) {
    if (client == nullptr || buffer == nullptr || bufferSize <= 0)
        return kFailure;
    HandleCall call(client);
    const std::size_t length = std::strlen(client->localAddress);
    if (length == 0 || length + 1 > static_cast<std::size_t>(bufferSize)) {
        buffer[0] = '\0';
        return kFailure;
    }
    std::memcpy(buffer, client->localAddress, length + 1);
    return 0;
}

int PalluxClient_Uninitialize(PalluxClientHandle* client) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    if (InsideOwnCallback(client)) {
        TraceClient(3, "[Client] Uninitialize refused inside the client's own callback.");
        return kFailure;
    }
    const int result = client->client.Uninitialize();
    if (result == 0)
        client->localAddress[0] = '\0';
    return result;
}

void PalluxClient_SetMulticastAddress(PalluxClientHandle* client, const char* address) {
    if (client == nullptr)
        return;
    HandleCall call(client);
    client->client.SetMulticastAddress(address);
}

int PalluxClient_SetDataCallback(PalluxClientHandle* client, PalluxDataCallback callback,
                                 void* user) {
    return SetCallback(client, &PalluxClientHandle::data, callback, user,
                       [](PalluxClientHandle&) {});
}

int PalluxClient_SetRawCallback(PalluxClientHandle* client, PalluxRawCallback callback,
                                void* user) {
    // The engine's tap is set only while there is a callback, so that without one the
    // datagrams pass as they would without the C interface.
    return SetCallback(
        client, &PalluxClientHandle::raw, callback, user, [callback](PalluxClientHandle& handle) {
            handle.client.SetRawCallback(callback != nullptr ? DeliverDatagram : nullptr, &handle);
        });
}

int PalluxClient_GetRotationSense(PalluxClientHandle* client, sRotationSenseReport* report) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    return client->client.GetRotationSense(report);
}

int PalluxClient_SetLengthUnit(PalluxClientHandle* client, double millimetresPerUnit) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    return client->client.SetLengthUnit(millimetresPerUnit);
}

int PalluxClient_GetServerDescription(PalluxClientHandle* client, sServerDescription* description) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    return client->client.GetServerDescription(description);
}

int PalluxClient_GetDataDescriptions(PalluxClientHandle* client, sDataDescriptions** descriptions) {
    if (client == nullptr)
        return 0;
    HandleCall call(client);
    return client->client.GetDataDescriptions(descriptions);
}

sFrameOfMocapData* PalluxClient_GetLastFrameOfData(PalluxClientHandle* client) {
    if (client == nullptr)
        return nullptr;
    HandleCall call(client);
    return client->client.GetLastFrameOfData();
}

int PalluxClient_SendMessageAndWait(PalluxClientHandle* client, const char* message, int tries,
                                    int timeoutMs, void** response, int* responseBytes) {
    if (client == nullptr)
        return kFailure;
    HandleCall call(client);
    if (tries == 0 && timeoutMs == 0)
        return client->client.SendMessageAndWait(message, response, responseBytes);
    return client->client.SendMessageAndWait(message, tries, timeoutMs, response, responseBytes);
}

void PalluxClient_SetMessageCallback(PalluxMessageCallback callback) {
    messageCallback = callback;
    PalluxHelper::SetErrorMsgHandlerFunc(callback != nullptr ? ForwardMessage : nullptr);
}

void PalluxClient_SetVerbosityLevel(int level) {
    PalluxHelper::UserVerbosityLevel = level;
}

void PalluxClient_Version(unsigned char version[4]) {
    PalluxHelper::PalluxVersion(version);
}

int PalluxClient_TimecodeStringify(unsigned int timecode, unsigned int subframe, char* buffer,
                                   int bufferSize) {
    return PalluxHelper::TimecodeStringify(timecode, subframe, buffer, bufferSize) ? 1 : 0;
}

}  // extern "C"
