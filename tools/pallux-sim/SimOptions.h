// Everything that shapes one simulated capture server: where it listens, which application and
// protocol version it plays, what its model holds, how fast and how long it streams, and which
// faults it puts into the stream. The command line of pallux-sim maps one flag to each field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::sim {

enum class App { Halden, Ostra };

// How the server's quaternions turn: by the right-hand rule (segment to world, the usual
// convention) or the other way (world to segment).
enum class RotationSense { RightHand, LeftHand };

struct SimOptions {
    std::string localAddress = "127.0.0.1";  // --local: bound address, multicast outgoing interface
    int commandPort = 1510;                  // --command-port; 0 takes a free one
    int dataPort = 1511;                     // --data-port; 0 takes a free one
    std::string multicastAddress = "239.255.42.99";  // --multicast-address
    bool unicast = false;                            // --unicast: stream to each pinging client
    int multicastTtl = 1;                            // --ttl

    App app = App::Halden;  // --app halden|ostra
    bool toes = false;      // --toes: Ostra skeletons of 26 segments instead of 24
    RotationSense rotationSense = RotationSense::RightHand;  // --rotation-sense
    int protocolMajor = 2;                                   // --protocol M.m
    int protocolMinor = 3;

    double rate = 100.0;  // --rate: frames per second
    int skeletons = 1;    // --skeletons (none are sent below protocol 2.1)
    int rigidBodies = 1;  // --rigid-bodies

    int64_t frames = 0;           // --frames: stop after this many stream frames; 0 = no limit
    double duration = 0.0;        // --duration: stop after this many seconds; 0 = no limit
    double clientTimeout = 10.0;  // --client-timeout: unicast clients silent this long are dropped
    double delay = 0.0;           // --delay: the first frame goes this many seconds after the start

    // Faults, as shares of stream frames from 0 to 1.
    double drop = 0.0;         // --drop: frame not sent
    double duplicate = 0.0;    // --duplicate: frame sent twice
    double reorder = 0.0;      // --reorder: frame held back and sent after the next one
    double malformed = 0.0;    // --malformed: a malformed datagram in place of the frame
    int64_t restartEvery = 0;  // --restart-every: frame numbering starts again every N frames
    uint32_t seed = 1;         // --seed: the faults repeat for the same seed

    bool quiet = false;  // --quiet: no per-client lines

    // Replaying a take instead of the synthetic scene: the take's identity, model definitions
    // and stream; app, protocol, rate and model counts then do not apply.
    std::string replay;    // --replay FILE
    double speed = 1.0;    // --speed: 2 plays twice as fast
    bool loop = false;     // --loop: start the take again at its end
    bool salvage = false;  // --salvage: play a take cut short up to its last whole record

    std::string account;  // --account: the stream's account, one JSON line per datagram sent
};

// What ParseSimOptions found.
enum class ParseResult { Run, Help, Error };

// Reads the flags (argv[1..]) into options. On Error, error holds one line naming the flag.
ParseResult ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                            std::string& error);

// The --help text.
std::string SimUsage();

// Checks values that flags alone do not bound: address texts, ports, and that every frame and
// the model definition fit one datagram. Returns false with a one-line error.
bool ValidateSimOptions(const SimOptions& options, std::string& error);

}  // namespace ostra::sim
