// Whether the host is in this process. The module is also a streaming client that any program
// loads alone: it reaches the host's library late (host/HostExport.h), and the plug-in's part
// checks here before it makes its first call of the host or of the window system the host
// provides.
#pragma once

// True when the host's library is loaded in this process, so that the plug-in may open its
// panel. [any thread]
bool HostPresent();

// Says, once per process on the standard error stream, that the plug-in cannot work without its
// host: nothing else can hear it there. [main thread]
void ReportNoHost();

// What ReportNoHost says.
extern const char* const kNoHostMessage;
