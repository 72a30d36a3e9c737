// Starting the socket library, the computer's addresses and address conversions.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

// Guards the flag together with the start-up and clean-up it stands for, so that two threads
// starting the library at once start it once.
std::mutex startupMutex;
WSADATA startupRecord;  // filled by the start-up, read by nobody

// The 32-bit address held by an `unsigned long` (see the header).
std::uint32_t AddressBits(unsigned long address) {
    return static_cast<std::uint32_t>(address);
}

// Reads one number as "%d" does: optional white space, an optional sign, at least one digit.
// Values too large for an int read as out of range, never as a wrapped number.
bool ScanNumber(const char*& text, long& value) {
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (!std::isdigit(static_cast<unsigned char>(*text))) {
        return false;
    }
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        if (value < 100000) {
            value = value * 10 + (*text - '0');
        }
        ++text;
    }
    if (negative) {
        value = -value;
    }
    return true;
}

}  // namespace

int PalluxHelper::InitializeWinsock() {
    std::lock_guard<std::mutex> lock(startupMutex);
    if (bWinsockInitialized) {
        return 0;
    }
    const int result = WSAStartup(MAKEWORD(2, 2), &startupRecord);
    if (result != 0) {
        WSACleanup();
        return result;
    }
    bWinsockInitialized = true;
    return 0;
}

int PalluxHelper::UninitializeWinsock() {
    std::lock_guard<std::mutex> lock(startupMutex);
    // Only the start-up made here is released: a clean-up without one would take away a
    // start-up that someone else in the process (a client engine) still relies on.
    if (bWinsockInitialized) {
        WSACleanup();
        bWinsockInitialized = false;
    }
    return 0;
}

int PalluxHelper::GetLocalIPAddresses(unsigned long Addresses[], int nCount) {
    InitializeWinsock();  // a failure shows in the lookup
    const int capacity = Addresses != nullptr && nCount > 0 ? nCount : 0;
    std::vector<in_addr> found(static_cast<size_t>(capacity < 256 ? capacity : 256));
    const int count = ostra::net::LocalAddresses(found.data(), static_cast<int>(found.size()));
    if (count < 0) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        Addresses[i] = found[static_cast<size_t>(i)].s_addr;
    }
    return count;
}

int PalluxHelper::IPAddress_StringToAddr(char* szNameOrAddress, struct in_addr* Address) {
    if (Address == nullptr) {
        return -1;
    }
    if (szNameOrAddress == nullptr || szNameOrAddress[0] == '\0') {
        Address->s_addr = INADDR_NONE;
        return 0;
    }
    // Only dotted numbers convert: a host name becomes 255.255.255.255, and the lookup below is
    // numeric, so nothing here waits on a resolver.
    const in_addr_t converted = inet_addr(szNameOrAddress);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(27015);
    socketAddress.sin_addr.s_addr = converted;
    char host[256];
    char service[256];
    if (ostra::net::NumericNameInfo(socketAddress, host, sizeof host, service, sizeof service) !=
        0) {
        char message[128];
        std::snprintf(message, sizeof message, "[HELPER] GetHostByAddr failed. Error #: %ld\n",
                      static_cast<long>(WSAGetLastError()));
        TraceMessage(1, message);
        return -1;
    }
    Address->s_addr = converted;
    return 0;
}

int PalluxHelper::IPAddress_StringToLong(char* szIPAddress, unsigned long* Address) {
    if (szIPAddress == nullptr || Address == nullptr) {
        return -1;
    }
    unsigned char bytes[4];
    const char* text = szIPAddress;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *text++ != '.') {
            return -1;
        }
        long number;
        if (!ScanNumber(text, number) || number < 0 || number > 255) {
            return -1;
        }
        bytes[i] = static_cast<unsigned char>(number);
    }
    std::uint32_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    *Address = bits;
    std::int32_t result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

int PalluxHelper::IPAddress_LongToString(unsigned long Address, char* szIPAddress) {
    if (szIPAddress == nullptr) {
        return 0;
    }
    const std::uint32_t bits = AddressBits(Address);
    unsigned char bytes[4];
    std::memcpy(bytes, &bits, sizeof bytes);
    return std::snprintf(szIPAddress, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}
