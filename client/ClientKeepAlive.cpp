// ClientCore: the keep-alive pings, and learning the server's protocol version again when the
// stream shows that the server may have restarted.
#include <chrono>
#include <cstdint>
#include <system_error>

#include "client/ClientCore.h"
#include "client/ClientTrace.h"
#include "client/EngineTrace.h"
#include "helpers/PalluxHelper.h"

using namespace ostra::client;

using KeepAliveClock = std::chrono::steady_clock;

void ClientCore::StartKeepAlive() {
    unsigned char version[4];
    PalluxHelper::PalluxVersion(version);
    BuildPing(pingPacket_, version);
    try {
        keepAliveThread_ = ostra::Thread([this] { KeepAliveLoop(); });
    } catch (const std::system_error&) {
        // The stream still runs; it only does not survive a restart of the server.
        TraceClient(3, "[Client] Unable to start the keep-alive pings.");
        return;
    }
    TraceEngine(2,
                "[Client] Pinging the server every %d s to keep the stream and its protocol "
                "version current.",
                kKeepAlivePingMs / 1000);
}

// Initialize has just pinged. A prompt ping goes out as soon as it is asked for, however
// recent the last ping; while no reply has come since, the next one waits until
// kPromptPingSpacingMs after it: frames arriving while the version is unknown ask for one each.
void ClientCore::KeepAliveLoop() {
    const KeepAliveClock::time_point started = KeepAliveClock::now();
    const auto spacing = std::chrono::milliseconds(kPromptPingSpacingMs);
    KeepAliveClock::time_point lastPing = started;
    KeepAliveClock::time_point lastPrompt = started - spacing;
    unsigned repliesSeen = pingReplies_;
    while (!stopping) {
        if (pingReplies_ != repliesSeen) {
            repliesSeen = pingReplies_;
            lastPrompt = KeepAliveClock::now() - spacing;  // answered: the next one may go at once
        }
        const bool prompt = promptPing_;
        const KeepAliveClock::time_point due =
            prompt ? lastPrompt + spacing : lastPing + std::chrono::milliseconds(kKeepAlivePingMs);
        const KeepAliveClock::time_point now = KeepAliveClock::now();
        if (now < due) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
            keepAliveWake_->Wait(static_cast<unsigned int>(wait.count()) + 1);
            continue;
        }
        promptPing_ = false;
        TraceClient(4, prompt ? "[Client] Pinging the server for its protocol version."
                              : "[Client] Keep-alive ping.");
        if (SendDatagram(pingPacket_) == SOCKET_ERROR)
            PalluxHelper::ProcessSocketError();
        lastPing = KeepAliveClock::now();
        if (prompt)
            lastPrompt = lastPing;
    }
}

void ClientCore::RequestPromptPing() {
    if (!promptPing_.exchange(true) && keepAliveWake_)
        keepAliveWake_->Set();
}

void ClientCore::RelearnVersion() {
    if (session_.Relearn())
        RequestPromptPing();
}

// On the stream's thread: `decoded` is DecodeFrame's result.
bool ClientCore::CheckStreamFrame(int decoded) {
    if (decoded == 1) {
        if (++stream_.failedFrameRun == kFailedFramesBeforeRelearning) {
            TraceEngine(2,
                        "[Client] %d frames in a row failed to decode: asking the server for "
                        "its protocol version again.",
                        stream_.failedFrameRun);
            RelearnVersion();
        }
        return false;
    }
    stream_.failedFrameRun = 0;
    return true;
}
