/*
 * Routes the messages of PalluxHelper's static handler into the live TraceLog object, where tests
 * search or wait for them. The handler is a plain function, so it finds its object through one
 * global pointer. Messages may arrive on other threads than the test's, so each access to the list
 * holds the object's mutex.
 */
#include "net/TraceLog.h"

#include <atomic>
#include <chrono>

#include "helpers/PalluxHelper.h"

namespace nettest {

namespace {
std::atomic<TraceLog*> current{nullptr};
}

TraceLog::TraceLog(int verbosity) {
    // Set before the handler is installed, so that the first message already finds its object.
    current = this;
    PalluxHelper::UserVerbosityLevel = verbosity;
    PalluxHelper::SetErrorMsgHandlerFunc(&TraceLog::Handler);
}

TraceLog::~TraceLog() {
    // The handler goes first, so none is installed by the time the pointer is cleared.
    PalluxHelper::SetErrorMsgHandlerFunc(nullptr);
    PalluxHelper::UserVerbosityLevel = 2;
    current = nullptr;
}

void TraceLog::Handler(int level, char* message) {
    TraceLog* log = current;
    if (log != nullptr)
        log->Add(level, message);
}

void TraceLog::Add(int level, const char* message) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(level, message);
    added_.notify_all();
}

int TraceLog::Count(const std::string& text, int level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& m : messages_) {
        if (m.second == text && (level < 0 || m.first == level))
            ++n;
    }
    return n;
}

int TraceLog::CountPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& m : messages_) {
        // A message shorter than the prefix compares unequal; an empty prefix matches every
        // message.
        if (m.second.compare(0, prefix.size(), prefix) == 0)
            ++n;
    }
    return n;
}

std::string TraceLog::FindPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& m : messages_) {
        if (m.second.compare(0, prefix.size(), prefix) == 0)
            return m.second;
    }
    return "";
}

bool TraceLog::WaitFor(const std::string& text, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The list is searched before the first wait, so a message traced before the call counts too,
    // unless Clear dropped it.
    return added_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& m : messages_) {
            if (m.second == text)
                return true;
        }
        return false;
    });
}

std::vector<std::pair<int, std::string>> TraceLog::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void TraceLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

}  // namespace nettest
