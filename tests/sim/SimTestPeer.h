// A UDP peer on loopback for the simulator's tests: it sends from its own socket and collects
// whatever arrives on a thread of its own, so a test can wait for datagrams with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/PalluxWire.h"
#include "net/SocketLibraryUse.h"
#include "tools/pallux-sim/SimSocket.h"

namespace ostra::sim {

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

struct Received {
    std::vector<uint8_t> bytes;
    Endpoint from;
    uint16_t Command() const { return static_cast<uint16_t>(bytes.at(0) | (bytes.at(1) << 8)); }
    uint16_t DataBytes() const { return static_cast<uint16_t>(bytes.at(2) | (bytes.at(3) << 8)); }
    int32_t I32(size_t payloadOffset) const {
        size_t at = ostra::client::kDatagramHeaderBytes + payloadOffset;
        return static_cast<int32_t>(bytes.at(at) | (bytes.at(at + 1) << 8) |
                                    (bytes.at(at + 2) << 16) |
                                    (static_cast<uint32_t>(bytes.at(at + 3)) << 24));
    }
};

class TestPeer {
public:
    // Binds `bind` (port 0: a free one); with a group, also joins it on 127.0.0.1, sharing
    // the port as the group's members on one computer do.
    explicit TestPeer(Endpoint bind = {kLoopback, 0}, uint32_t group = 0) {
        std::string error;
        ok_ = socket_.Open(bind, error, group != 0) &&
              (group == 0 || socket_.JoinGroup(group, kLoopback, error));
        error_ = error;
        if (ok_) {
            thread_ = std::thread([this] { Collect(); });
        }
    }
    ~TestPeer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        socket_.Shutdown();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return socket_.LocalPort(); }

    void Send(Endpoint to, const std::vector<uint8_t>& bytes) { socket_.SendTo(to, bytes); }

    // The next datagram, waiting up to `seconds`.
    bool Next(Received& out, double seconds = 5.0) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return !queue_.empty(); })) {
            return false;
        }
        out = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }

    // Waits for `count` datagrams in all (or `seconds`), then hands back all that came.
    std::vector<Received> Collected(size_t count, double seconds = 5.0) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [&] { return queue_.size() >= count; });
        std::vector<Received> all(queue_.begin(), queue_.end());
        queue_.clear();
        return all;
    }

private:
    void Collect() {
        std::vector<uint8_t> buffer(ostra::client::kMaxDatagramBytes);
        for (;;) {
            Endpoint from;
            int n = socket_.Receive(buffer.data(), static_cast<int>(buffer.size()), from);
            std::lock_guard<std::mutex> lock(mutex_);
            if (closing_) {
                return;
            }
            if (n > 0) {
                queue_.push_back({{buffer.begin(), buffer.begin() + n}, from});
                arrived_.notify_all();
            } else if (n < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    nettest::SocketLibraryUse library_;  // before the socket, which it outlives
    SimSocket socket_;
    bool ok_ = false;
    std::string error_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Received> queue_;
    bool closing_ = false;
};

}  // namespace ostra::sim
