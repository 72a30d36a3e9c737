/*
 * Checks which trace messages reach the installed handler, the names given to socket error codes,
 * and how the thread's last socket error is turned into a trace message. Most of the trace tests
 * hold a TraceCapture, which sets the verbosity, collects level and text pairs, and restores the
 * verbosity at the end. That restoring matters, since the first test expects the verbosity the
 * program was loaded with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TraceCapture.h"
#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

using Messages = std::vector<std::pair<int, std::string>>;

void Trace(int level, const char* text) {
    // TraceMessage takes a writable char pointer, so literals are copied into a string that lives
    // until the call returns.
    std::string copy(text);
    PalluxHelper::TraceMessage(level, copy.data());
}

TEST(Trace, VerbosityTwoAtLoadPassesLevelsUpToItself) {
    EXPECT_EQ(PalluxHelper::UserVerbosityLevel, 2);
    TraceCapture capture(PalluxHelper::UserVerbosityLevel);
    Trace(1, "one");
    Trace(2, "two");
    Trace(3, "three");
    Trace(4, "four");
    EXPECT_EQ(capture.Messages(), (Messages{{1, "one"}, {2, "two"}}));
}

TEST(Trace, VerbosityZeroStillPassesLevelsZeroAndBelow) {
    TraceCapture capture(0);
    Trace(1, "one");
    Trace(0, "zero");
    Trace(-5, "minus five");
    // A message passes when its level is not above the verbosity. With verbosity 0 that drops
    // level 1 but keeps 0 and -5, so zero does not silence the trace.
    EXPECT_EQ(capture.Messages(), (Messages{{0, "zero"}, {-5, "minus five"}}));
}

char* lastSeen = nullptr;
void Remember(int, char* message) {
    lastSeen = message;
}

TEST(Trace, MessageIsPassedUnchangedAndUncopied) {
    TraceCapture capture(4);
    // Takes the place of the capture's own handler, which stores a copy and so could not show the
    // address. The capture's destructor removes this one too.
    PalluxHelper::SetErrorMsgHandlerFunc(&Remember);
    char text[] = "no prefix, no line feed";
    PalluxHelper::TraceMessage(1, text);
    // Compares addresses, not text: the handler must receive the caller's own buffer.
    EXPECT_EQ(lastSeen, text);
    EXPECT_STREQ(lastSeen, "no prefix, no line feed");
}

TEST(Trace, RemovedHandlerGetsNothing) {
    TraceCapture capture(4);
    EXPECT_EQ(PalluxHelper::SetErrorMsgHandlerFunc(nullptr), 0);
    Trace(1, "lost");
    // Level -1 passes every verbosity used here, so its absence shows that the missing handler
    // stops it and not the level.
    Trace(-1, "lost too");
    EXPECT_TRUE(capture.Messages().empty());
}

std::string Name(int code) {
    char name[64];
    std::memset(name, '#', sizeof name);
    PalluxHelper::GetSocketError(code, name);
    // The string is built up to the first terminator, so filler would show in the result if the
    // name were not terminated right after its last character.
    return name;
}

TEST(SocketErrorNames, TableAndUnknownCodes) {
    EXPECT_EQ(Name(10004), "WSAEINTR");
    EXPECT_EQ(Name(10035), "WSAEWOULDBLOCK");
    EXPECT_EQ(Name(10040), "WSAEMSGSIZE");
    EXPECT_EQ(Name(10071), "WSAEREMOTE");
    EXPECT_EQ(Name(10091), "WSASYSNOTREADY");
    EXPECT_EQ(Name(10106), "WSAEPROVIDERFAILEDINIT");
    EXPECT_EQ(Name(10108), "WSASERVICE_NOT_FOUND");
    EXPECT_EQ(Name(10112), "WSAEREFUSED");
    // Codes from outside the table and from gaps within it: 10010, 10072, 10094 and 10100 lie
    // between named codes, and 10113 comes just after the last one.
    for (int unknown : {0, -1, 10010, 10072, 10094, 10100, 10113, 11001}) {
        EXPECT_EQ(Name(unknown), "Unknown error") << unknown;
    }
}

TEST(SocketErrorNames, FiftyEightNamesNoneLongerThanTwentyTwo) {
    int named = 0;
    // Scans 10000 to 10199, which reaches past the last named code, 10112, so a name added or lost
    // in this range changes the count.
    for (int code = 10000; code < 10200; ++code) {
        const std::string name = Name(code);
        if (name != "Unknown error") {
            ++named;
            EXPECT_LE(name.size(), 22u) << code;
            // rfind with position 0 can match only at the start, so this is a test for the prefix.
            EXPECT_EQ(name.rfind("WSA", 0), 0u) << code;
        }
    }
    EXPECT_EQ(named, 58);
}

TEST(ProcessSocketError, NoErrorPendingReportsZero) {
    TraceCapture capture(3);
    // Relies on the thread's last socket error being 0 at this point; a test before this one that
    // left an error pending would make it fail.
    EXPECT_EQ(PalluxHelper::ProcessSocketError(), 0);
    EXPECT_EQ(capture.Messages(), (Messages{{3, "Socket error 0: Unknown error"}}));
}

TEST(ProcessSocketError, ReportsTheThreadsLastErrorAtLevelThree) {
    TraceCapture capture(2);
    WSASetLastError(10048);
    // The code is returned even when the verbosity keeps the message back, and it is not cleared,
    // so the second call below returns 10048 again.
    EXPECT_EQ(PalluxHelper::ProcessSocketError(), 10048);
    EXPECT_TRUE(capture.Messages().empty());  // level 3 is above the default verbosity
    // Changed directly while the capture is alive; its destructor still puts back the value from
    // before the capture.
    PalluxHelper::UserVerbosityLevel = 3;
    EXPECT_EQ(PalluxHelper::ProcessSocketError(), 10048);
    EXPECT_EQ(capture.Messages(), (Messages{{3, "Socket error 10048: WSAEADDRINUSE"}}));
}

}  // namespace
