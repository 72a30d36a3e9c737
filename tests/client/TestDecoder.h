// The decoders under one protocol version, for decoder tests and fuzz targets: a frame record
// of its own and the descriptions records it decoded, released when it goes. No engine is
// involved: each call goes to the version function of the same name. Traces are collected.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/Decoders.h"
#include "client/DescriptionsBlock.h"
#include "helpers/PalluxHelper.h"

namespace ostra::client {

class TestDecoder {
public:
    TestDecoder() { std::memset(&frame_, 0, sizeof frame_); }
    ~TestDecoder() { ReleaseAll(); }
    TestDecoder(const TestDecoder&) = delete;
    TestDecoder& operator=(const TestDecoder&) = delete;

    void SetProtocol(int major, int minor) {
        protocol_ =
            PalluxProtocol{static_cast<unsigned char>(major), static_cast<unsigned char>(minor)};
    }
    PalluxProtocol Protocol() const { return protocol_; }
    sFrameOfMocapData& Stream() { return frame_; }
    // Back to the records of a new decoder: everything decoded so far is released.
    void ReleaseAll() {
        ClearFrame(frame_);
        kept_.ReleaseAll();
    }

    // Decodes from a buffer of exactly the bytes given, so reading past them is caught.
    int Decode(const std::vector<char>& payload) {
        return DecodeFrame(Data(payload), static_cast<int>(payload.size()), &frame_);
    }
    sDataDescriptions* DecodeDefinitions(const std::vector<char>& payload) {
        return DecodeDataDescriptions(Data(payload), static_cast<int>(payload.size()));
    }

    int DecodeFrame(const char* payload, int nDataBytes, sFrameOfMocapData* frame) {
        return client::DecodeFrame(protocol_, payload, nDataBytes, frame);
    }
    int DecodeRigidBody(const char*& pos, const char* end, sRigidBodySample& body) {
        return client::DecodeRigidBody(protocol_, pos, end, body);
    }
    int DecodeRigidBodyDef(const char*& pos, const char* end, sRigidBodyDef& def) {
        return client::DecodeRigidBodyDef(protocol_, pos, end, def);
    }
    // The record is kept until ReleaseAll or the decoder goes.
    sDataDescriptions* DecodeDataDescriptions(const char* payload, int nDataBytes) {
        return kept_.Keep(client::DecodeDataDescriptions(protocol_, payload, nDataBytes));
    }

private:
    // An empty payload still has an address, as a receive buffer does.
    static const char* Data(const std::vector<char>& payload) {
        static const char nothing[1] = {0};
        return payload.empty() ? nothing : payload.data();
    }

    PalluxProtocol protocol_ = {0, 0};
    sFrameOfMocapData frame_;
    DescriptionsKept kept_;
};

// The frame record is large: always on the heap.
inline std::unique_ptr<TestDecoder> MakeDecoder(int major, int minor) {
    auto decoder = std::make_unique<TestDecoder>();
    decoder->SetProtocol(major, minor);
    return decoder;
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
