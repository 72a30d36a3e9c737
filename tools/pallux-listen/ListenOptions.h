// The command line of pallux-listen.
#pragma once

#include <string>
#include <vector>

namespace ostra::listen {

struct ListenOptions {
    std::string local = "127.0.0.1";   // --local: this computer's interface ("" = the first)
    std::string server = "127.0.0.1";  // --server: the capture server ("" = this computer)
    int commandPort = 1510;            // --command-port
    int dataPort = 1511;               // --data-port (multicast)
    std::string multicastAddress = "239.255.42.99";  // --multicast-address
    bool unicast = false;                            // --unicast
    int verbosity = 1;                               // --verbosity: client traces to stderr
    long long frames = 0;                            // --frames: stop after N (0 = no limit)
    bool json = false;                               // --json: one JSON object per line
    bool quiet = false;                              // --quiet: only the summary and --stats lines
    double timeout = 10.0;                           // --timeout: seconds without a frame
    double stats = 0.0;               // --stats: a summary line every S seconds (0 = none)
    bool listInterfaces = false;      // --list-interfaces: print the local addresses and end
    std::string record;               // --record: the take file to write
    double millimetresPerUnit = 1.0;  // --length-unit mm|m: the stream's lengths
};

enum class ParseResult { Run, Help, Error };

// Reads argv[1..] into options; on Error, error holds one line naming the flag.
ParseResult ParseListenOptions(const std::vector<std::string>& args, ListenOptions& options,
                               std::string& error);

std::string ListenUsage();

}  // namespace ostra::listen
