// The trace channel and the names of socket errors.
#include <cstdio>
#include <cstring>

#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

struct ErrorName {
    int code;
    const char* name;
};

// Rows are searched from the top by code, so their order does not affect the result. The longest
// name, WSAEPROVIDERFAILEDINIT, has 22 characters and needs 23 with its terminator; a longer one
// would raise the size that callers of GetSocketError must provide.
constexpr ErrorName kErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
};
static_assert(sizeof kErrorNames / sizeof kErrorNames[0] == 58, "one row per named error");

}  // namespace

void PalluxHelper::TraceMessage(int level, char* szMessage) {
    // A higher level means more detail: at the initial threshold of 2, levels 1 and 2 pass and the
    // level 3 socket errors are dropped.
    if (level > UserVerbosityLevel.load(std::memory_order_relaxed)) {
        return;
    }
    // One load serves both the null test and the call, so a handler removed in between cannot turn
    // the call into a null one. The old handler may still run just after being replaced.
    void (*handler)(int, char*) = CB_ErrorMsgHandler.load(std::memory_order_acquire);
    if (handler != nullptr) {
        handler(level, szMessage);
    }
}

int PalluxHelper::SetErrorMsgHandlerFunc(void (*MessageHandler)(int level, char* szMessage)) {
    // Release pairs with the acquire load in TraceMessage, so data the installing thread prepared
    // beforehand is visible to the handler.
    CB_ErrorMsgHandler.store(MessageHandler, std::memory_order_release);
    return 0;
}

int PalluxHelper::ProcessSocketError() {
    // The code is read before anything else runs, since a later socket call, such as one in the
    // handler, could replace it.
    const int code = WSAGetLastError();
    char name[32];
    GetSocketError(code, name);
    // The message lives on this stack frame, so a handler that wants to keep it must copy it.
    char text[256];
    std::snprintf(text, sizeof text, "Socket error %d: %s", code, name);
    TraceMessage(3, text);
    return code;
}

void PalluxHelper::GetSocketError(int iError, char* szError) {
    if (szError == nullptr) {
        return;
    }
    const char* name = "Unknown error";
    for (const ErrorName& row : kErrorNames) {
        if (row.code == iError) {
            name = row.name;
            break;
        }
    }
    std::strcpy(szError, name);
}
