/*
 * Checks how POSIX failures turn into Windows socket codes, and how the last error and the startup
 * count behave on top of that. The two mapping functions are called directly with plain numbers,
 * so no socket or failing lookup is needed. The later tests go through the Windows-style calls,
 * where the error is kept for each thread and the startup count for the process.
 */
#include "platform/posix/SocketErrors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <thread>

#include "platform/Sockets.h"

namespace {

using ostra::net::posix::WsaErrorFromErrno;
using ostra::net::posix::WsaErrorFromNameInfo;

TEST(SocketErrors, ErrnoBecomesTheWindowsSocketsCode) {
    // Several errno values may share one code, such as EBADF and ENOTSOCK. On Linux EAGAIN and
    // EWOULDBLOCK are one number, so that row simply runs twice. An errno without a counterpart
    // falls back to 10107.
    const struct {
        int error;
        int wsa;
    } cases[] = {
        {0, 0},
        {EINTR, 10004},
        {EBADF, 10038},
        {ENOTSOCK, 10038},
        {EACCES, 10013},
        {EPERM, 10013},
        {EFAULT, 10014},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10036},
        {EALREADY, 10037},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENODEV, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ENETRESET, 10052},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},
        {EPIPE, 10058},
        {ETOOMANYREFS, 10059},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {ELOOP, 10062},
        {ENAMETOOLONG, 10063},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        {ENOTEMPTY, 10066},
        {EUSERS, 10068},
        {EDQUOT, 10069},
        {ESTALE, 10070},
        {EREMOTE, 10071},
        {ECANCELED, 10103},
        {ENOENT, 10107},  // no counterpart
        {EIO, 10107},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WsaErrorFromErrno(c.error), c.wsa) << "errno " << c.error;
    }
}

// The second argument is the errno, which counts when the lookup answers EAI_SYSTEM: there EMFILE
// decides the result.
TEST(SocketErrors, NameInfoResultsMapToo) {
    EXPECT_EQ(WsaErrorFromNameInfo(0, 0), 0);
    EXPECT_EQ(WsaErrorFromNameInfo(EAI_NONAME, 0), WSAHOST_NOT_FOUND);
    EXPECT_EQ(WsaErrorFromNameInfo(EAI_AGAIN, 0), WSATRY_AGAIN);
    EXPECT_EQ(WsaErrorFromNameInfo(EAI_FAMILY, 0), WSAEAFNOSUPPORT);
    EXPECT_EQ(WsaErrorFromNameInfo(EAI_SYSTEM, EMFILE), WSAEMFILE);
}

TEST(SocketErrors, LastErrorBelongsToTheThread) {
    WSASetLastError(WSAEMSGSIZE);
    // Starts at -1 so that a thread that never stored its answer cannot pass for one that read 0.
    // The join makes the plain int fit to read.
    int other = -1;
    std::thread([&] { other = WSAGetLastError(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
}

// Asking for 3.0 is granted as 2.2 and counts like any other startup, while the two refused calls
// must not count. Two successes therefore allow two cleanups, and the third fails.
TEST(SocketErrors, StartupIsCountedAndRefusesNonsense) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
