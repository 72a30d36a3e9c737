// PalluxHelper: the static socket, address, trace, timecode and version functions that the
// streaming client uses and that the module exports to any program.
//
// Addresses. IPv4 addresses, as `in_addr` or as `unsigned long`, hold the 32-bit address in
// network byte order: the first number of the dotted text is the lowest-addressed byte of the
// 32-bit value (on a little-endian machine, its low byte). Where `unsigned long` is 64 bits
// wide (LP64 Linux), it holds that 32-bit value in its low 32 bits with the upper bits zero,
// i.e. the value of in_addr::s_addr. No function here swaps the bytes of an address. Ports are
// in host byte order.
//
// Tracing. Every message with a level at most UserVerbosityLevel reaches the installed handler
// on the thread that traces; without a handler, messages are dropped. Levels: 1 progress,
// 2 notices, 3 failures, 4 per-datagram detail.
//
// Threads: every function is [any thread] unless it says otherwise; what they share (the
// verbosity, the handler, the start-up flag) is atomic. A socket made here is the caller's.
#pragma once

#include <atomic>

#include "PalluxExport.h"
#include "SocketTypes.h"

class OSTRA_API PalluxHelper {
public:
    // The class holds no instance data: assignment copies nothing and returns *this.
    PalluxHelper& operator=(const PalluxHelper& other);

    // --- Socket library and addresses ---

    // Starts the socket library (version 2.2) once: 0, or the start-up's error code.
    // [main thread], paired with UninitializeWinsock.
    static int InitializeWinsock();
    // Releases the start-up made by InitializeWinsock (if any): always 0. [main thread]
    static int UninitializeWinsock();
    // Writes up to nCount of the computer's IPv4 addresses: non-loopback interfaces first, in
    // the system's order, loopback last. Returns the number written, or -1.
    static int GetLocalIPAddresses(unsigned long Addresses[], int nCount);
    // Dotted text to address, confirmed by a numeric reverse lookup (host names are not
    // resolved and give 255.255.255.255). Null or empty text stores 255.255.255.255. Returns 0,
    // or -1 with *Address unchanged.
    static int IPAddress_StringToAddr(char* szNameOrAddress, struct in_addr* Address);
    // "a.b.c.d" (each 0 to 255; anything after the fourth number is ignored) to an address:
    // stores it and returns it as a 32-bit value, or returns -1 with *Address unchanged.
    // 255.255.255.255 also returns -1.
    static int IPAddress_StringToLong(char* szIPAddress, unsigned long* Address);
    // Writes "a.b.c.d" into szIPAddress (at least 16 characters); returns its length.
    static int IPAddress_LongToString(unsigned long Address, char* szIPAddress);
    // UDP sockets; each returns the socket (the caller owns and closes it) or INVALID_SOCKET.
    static SOCKET CreateUDPSocket(unsigned long Address, unsigned short uPort);
    static SOCKET CreateSocketForBroadcasting(unsigned long Address, unsigned short uPort);
    // A receiver of the multicast group on the interface localAddress.
    static SOCKET CreateMultiCast(struct in_addr localAddress, int port,
                                  struct in_addr multicastAddress);
    // Send one datagram: bytes sent, 0 for INVALID_SOCKET (nothing sent), or -1.
    static int SendToAddress(SOCKET s, unsigned short uPort, struct in_addr Address, char* szData,
                             int nLength);
    static int Broadcast(SOCKET s, unsigned short uPort, char* szData, int nLength);

    // --- Trace channel and socket error names ---

    // Passes the message, unchanged, to the handler when level <= UserVerbosityLevel.
    static void TraceMessage(int level, char* szMessage);
    // Installs the handler (null removes it): always 0.
    static int SetErrorMsgHandlerFunc(void (*MessageHandler)(int level, char* szMessage));
    // Traces "Socket error %d: %s" for the calling thread's last socket error at level 3 and
    // returns its code.
    static int ProcessSocketError();
    // Writes the Windows Sockets name of the code ("Unknown error" for any other code) into
    // szError, which holds at least 23 characters.
    static void GetSocketError(int iError, char* szError);

    // --- Version and timecode ---

    // Writes the library version 2, 4, 0, 0 (major, minor, build, revision): always 0.
    static int PalluxVersion(unsigned char Version[4]);
    // Unpacks hours, minutes, seconds and frames (one byte each, highest first) and the
    // subframe: always true.
    static bool DecodeTimecode(unsigned int inTimecode, unsigned int inTimecodeSubframe, int* hour,
                               int* minute, int* second, int* frame, int* subframe);
    // Writes "HH:MM:SS:FF.S" (fields zero-padded to two digits, subframe signed) into Buffer.
    // Never writes more than BufferSize characters: a buffer too short for the whole text gets
    // as much of it as fits followed by a terminating NUL (nothing when BufferSize is 0 or
    // less). 28 characters always suffice. Always true.
    static bool TimecodeStringify(unsigned int inTimecode, unsigned int inTimecodeSubframe,
                                  char* Buffer, int BufferSize);

    // Highest trace level passed to the handler; 2 at load. Read and written like an int, from
    // any thread.
    static std::atomic<int> UserVerbosityLevel;

private:
    static std::atomic<void (*)(int, char*)> CB_ErrorMsgHandler;
    static std::atomic<bool> bWinsockInitialized;
};
