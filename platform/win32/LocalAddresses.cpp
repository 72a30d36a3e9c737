// The computer's own addresses and names on Windows.
//
// Looking the computer's name up as a host name answers, on Windows, with the addresses of
// its interfaces, in the order the system gives them: that lookup is the list.
//
// Windows Sockets clears the thread's last error when a lookup succeeds; the face leaves it as
// it was, so each success puts it back.
#include <cstring>

#include "platform/Sockets.h"  // Windows Sockets 2, and windows.h after it

namespace ostra::net {

namespace {

// Copies text into name (nameLength characters with the terminator); false if it does not fit.
bool CopyName(const char* text, char* name, int nameLength) {
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(nameLength)) {
        return false;
    }
    std::memcpy(name, text, length + 1);
    return true;
}

}  // namespace

int ComputerName(char* name, int nameLength) {
    if (name == nullptr || nameLength <= 0) {
        WSASetLastError(WSAEFAULT);
        return -1;
    }
    const int before = WSAGetLastError();
    char buffer[128] = {};  // far more than the longest name (MAX_COMPUTERNAME_LENGTH)
    DWORD length = sizeof buffer;
    if (!GetComputerNameA(buffer, &length) || !CopyName(buffer, name, nameLength)) {
        WSASetLastError(WSAEFAULT);
        return -1;
    }
    WSASetLastError(before);
    return 0;
}

int LocalAddresses(in_addr* addresses, int capacity) {
    const int before = WSAGetLastError();
    char name[128] = {};
    // Without its name the computer cannot be looked up: no list to give.
    if (ComputerName(name, sizeof name) != 0) {
        return -1;
    }
    const hostent* host = ::gethostbyname(name);
    if (host == nullptr) {
        return -1;
    }
    int written = 0;
    if (host->h_addrtype == AF_INET && host->h_length == sizeof(in_addr) && addresses != nullptr) {
        for (char** entry = host->h_addr_list; *entry != nullptr && written < capacity; ++entry) {
            std::memcpy(&addresses[written++], *entry, sizeof(in_addr));
        }
    }
    WSASetLastError(before);
    return written;
}

int HostNameByAddress(in_addr address, char* name, int nameLength) {
    if (name == nullptr || nameLength <= 0) {
        WSASetLastError(WSAEFAULT);
        return -1;
    }
    name[0] = '\0';
    const int before = WSAGetLastError();
    const hostent* host =
        ::gethostbyaddr(reinterpret_cast<const char*>(&address), sizeof address, AF_INET);
    if (host == nullptr || host->h_name == nullptr) {
        return -1;
    }
    if (!CopyName(host->h_name, name, nameLength)) {
        WSASetLastError(WSAEFAULT);
        name[0] = '\0';
        return -1;
    }
    WSASetLastError(before);
    return 0;
}

int NumericNameInfo(const sockaddr_in& address, char* host, int hostLength, char* service,
                    int serviceLength) {
    // The lookup takes an IPv4 address; another family is one it does not support.
    if (address.sin_family != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return -1;
    }
    const int before = WSAGetLastError();
    const int result = ::getnameinfo(
        reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
        host != nullptr && hostLength > 0 ? static_cast<DWORD>(hostLength) : 0, service,
        service != nullptr && serviceLength > 0 ? static_cast<DWORD>(serviceLength) : 0,
        NI_NUMERICHOST | NI_NUMERICSERV);
    if (result != 0) {
        WSASetLastError(result);
        return -1;
    }
    WSASetLastError(before);
    return 0;
}

}  // namespace ostra::net
