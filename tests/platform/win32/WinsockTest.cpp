// The real socket library keeps the promises that the POSIX backend copies from it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Sockets.h"

namespace {

TEST(Winsock, StartupIsCountedAndAnswersVersionTwoTwo) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Winsock, SocketsNeedTheLibraryStarted) {
    EXPECT_EQ(ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

// On Windows the last socket error is the thread's last system error, which other system
// calls (starting or joining a thread among them) may overwrite: it must be read right after
// the failed call. It still never crosses from one thread to another.
TEST(Winsock, LastErrorBelongsToTheThread) {
    WSASetLastError(WSAEADDRINUSE);
    int atStart = -1;
    int afterSet = -1;
    std::thread([&] {
        atStart = WSAGetLastError();
        WSASetLastError(WSAEMSGSIZE);
        afterSet = WSAGetLastError();
    }).join();
    EXPECT_EQ(atStart, 0);
    EXPECT_EQ(afterSet, WSAEMSGSIZE);
    EXPECT_NE(WSAGetLastError(), WSAEMSGSIZE);
}

}  // namespace
