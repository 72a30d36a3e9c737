// An engine for decoder tests and fuzz targets: sets the protocol version the decoders read
// and reaches the engine's own frame records. Traces are collected.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/ClientCore.h"
#include "helpers/PalluxHelper.h"

namespace ostra::client {

class TestCore : public ClientCore {
public:
    void SetProtocol(int major, int minor) {
        serverDescription.protocolVer[0] = static_cast<unsigned char>(major);
        serverDescription.protocolVer[1] = static_cast<unsigned char>(minor);
    }
    sFrameOfMocapData& Stream() { return streamFrame; }
    // Back to the records of a new engine: everything decoded so far is released.
    void ReleaseAll() { ReleaseRecords(); }

    // Decodes from a buffer of exactly the bytes given, so reading past them is caught.
    int Decode(const std::vector<char>& payload) {
        return DecodeFrame(Data(payload), static_cast<int>(payload.size()), &streamFrame);
    }
    sDataDescriptions* DecodeDefinitions(const std::vector<char>& payload) {
        return DecodeDataDescriptions(Data(payload), static_cast<int>(payload.size()));
    }

private:
    // An empty payload still has an address, as a receive buffer does.
    static const char* Data(const std::vector<char>& payload) {
        static const char nothing[1] = {0};
        return payload.empty() ? nothing : payload.data();
    }
};

// The engine is large: always on the heap.
inline std::unique_ptr<TestCore> MakeCore(int major, int minor) {
    auto core = std::make_unique<TestCore>();
    core->SetProtocol(major, minor);
    return core;
}

// Every trace of the process, while installed.
struct Traces {
    static std::vector<std::pair<int, std::string>>& Log() {
        static std::vector<std::pair<int, std::string>> log;
        return log;
    }
    static void Handler(int level, char* message) { Log().emplace_back(level, message); }
    static void Install() {
        Log().clear();
        PalluxHelper::UserVerbosityLevel = 4;
        PalluxHelper::SetErrorMsgHandlerFunc(&Handler);
    }
    static void Remove() { PalluxHelper::SetErrorMsgHandlerFunc(nullptr); }
};

}  // namespace ostra::client
