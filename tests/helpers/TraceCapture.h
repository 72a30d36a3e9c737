// Installs a trace handler that keeps every message it is given, at a chosen verbosity, and
// puts the process-wide trace settings back afterwards.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "helpers/PalluxHelper.h"

class TraceCapture {
public:
    explicit TraceCapture(int verbosity) : previousVerbosity_(PalluxHelper::UserVerbosityLevel) {
        // The store is static and outlives each capture, so messages from an earlier one are
        // dropped before the handler goes in. As it is shared, two captures must not be alive at
        // once.
        Clear();
        PalluxHelper::UserVerbosityLevel = verbosity;
        PalluxHelper::SetErrorMsgHandlerFunc(&Handler);
    }
    ~TraceCapture() {
        // The handler is removed, not put back to what it was before; only the verbosity is
        // remembered.
        PalluxHelper::SetErrorMsgHandlerFunc(nullptr);
        PalluxHelper::UserVerbosityLevel = previousVerbosity_;
    }
    static std::vector<std::pair<int, std::string>> Messages() {
        std::lock_guard<std::mutex> lock(Mutex());
        // The copy is made while the lock is held, so the caller can examine it while other
        // threads go on tracing.
        return Store();
    }
    static void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().clear();
    }

private:
    static void Handler(int level, char* message) {
        std::lock_guard<std::mutex> lock(Mutex());
        // The text is copied into a string here, so the caller may reuse or free its buffer as
        // soon as the trace call returns.
        Store().emplace_back(level, message);
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::pair<int, std::string>>& Store() {
        static std::vector<std::pair<int, std::string>> store;
        return store;
    }
    int previousVerbosity_;
};
