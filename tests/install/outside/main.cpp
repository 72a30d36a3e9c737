// A program outside the tree: it knows only the installed interface.
#include <OstraMoCap/PalluxClient.h>

#include <cstdio>
#include <cstring>

int main() {
    int failures = 0;
    // Counts a failure and carries on, so one run reports every check that fails; the count
    // decides the exit status at the end.
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };

    unsigned char version[4] = {};
    check(PalluxHelper::PalluxVersion(version) == 0 && version[0] == 2 && version[1] == 4,
          "version 2.4.0.0");

    char timecode[28];
    // Each byte of the timecode becomes one two-digit field, highest byte first, and the subframe
    // follows the dot.
    PalluxHelper::TimecodeStringify(0x01020304u, 0, timecode, sizeof timecode);
    check(std::strcmp(timecode, "01:02:03:04.0") == 0, "timecode text");

    char dotted[] = "10.20.30.40";
    unsigned long address = 0;
    PalluxHelper::IPAddress_StringToLong(dotted, &address);
    char text[16];
    check(
        PalluxHelper::IPAddress_LongToString(address, text) == 11 && std::strcmp(text, dotted) == 0,
        "address round trip");

    in_addr parsed{};
    // Both conversions must agree on byte order, since the raw values are compared.
    check(PalluxHelper::IPAddress_StringToAddr(dotted, &parsed) == 0 &&
              parsed.s_addr == static_cast<unsigned int>(address),
          "in_addr conversion");

    char name[32];
    PalluxHelper::GetSocketError(10040, name);
    check(std::strcmp(name, "WSAEMSGSIZE") == 0, "socket error name");

    PalluxHelper::UserVerbosityLevel = 1;
    check(PalluxHelper::UserVerbosityLevel == 1, "verbosity");
    check(INVALID_SOCKET == static_cast<SOCKET>(~static_cast<SOCKET>(0)), "INVALID_SOCKET");

    sFrameOfMocapData* frame = nullptr;
    check(frame == nullptr, "records");

    if (failures == 0) {
        std::printf("outside program: all well\n");
    }
    return failures == 0 ? 0 : 1;
}
