// TraceLog: collects the process-wide trace messages while a test runs. It installs its
// handler and a verbosity on construction and removes the handler (verbosity back to 2) when
// it goes. One at a time per process.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nettest {

class TraceLog {
public:
    explicit TraceLog(int verbosity = 4);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Number of messages equal to `text` (at any level; level -1) or at that level.
    int Count(const std::string& text, int level = -1) const;
    bool Contains(const std::string& text, int level = -1) const { return Count(text, level) > 0; }
    // Number of messages that begin with `prefix`.
    int CountPrefix(const std::string& prefix) const;
    // The first message that begins with `prefix`, or "".
    std::string FindPrefix(const std::string& prefix) const;
    // Waits until a message equal to `text` has been traced.
    bool WaitFor(const std::string& text, int timeoutMs) const;
    std::vector<std::pair<int, std::string>> Messages() const;
    void Clear();

private:
    static void Handler(int level, char* message);
    void Add(int level, const char* message);

    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<std::pair<int, std::string>> messages_;
};

}  // namespace nettest
