// A program outside the tree, built against the installed header and pkg-config only: it
// receives frames from a capture server through PalluxClient.
//   outside_client MODE COMMAND_PORT DATA_PORT    (MODE 0 multicast, 1 unicast)
#include <OstraMoCap/PalluxClient.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Atomic because main polls them while the callback writes them. The -1 in bodies lasts until a
// first frame arrives, and fails the check for at least one body.
std::atomic<int> frames{0};
std::atomic<int> bodies{-1};

void OnFrame(sFrameOfMocapData* frame, void*) {
    // Stored before the count goes up, so once main has seen 20 frames, bodies holds a received
    // frame's value.
    bodies = frame->rigidBodyCount;
    ++frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: outside_client MODE COMMAND_PORT DATA_PORT GROUP\n");
        return 2;
    }
    PalluxClient client(std::atoi(argv[1]));
    client.SetMulticastAddress(argv[4]);
    client.SetVerbosityLevel(0);
    client.SetDataCallback(OnFrame, nullptr);
    char local[16] = "127.0.0.1";
    char server[16] = "127.0.0.1";
    if (client.Initialize(local, server, std::atoi(argv[2]), std::atoi(argv[3])) != 0) {
        std::printf("FAILED: Initialize\n");
        return 1;
    }
    // Zeroed because the failure message prints `connected` even when the request for the
    // description failed.
    sServerDescription description = {};
    sDataDescriptions* models = nullptr;
    // At most 250 waits of 20 ms, about 5 seconds, ending early at the twentieth frame.
    for (int i = 0; i < 250 && frames < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Both requests go out before Uninitialize, while the client is still set up.
    const bool described = client.GetServerDescription(&description) == 0 && description.connected;
    const int count = client.GetDataDescriptions(&models);
    client.Uninitialize();
    if (frames < 20 || bodies < 1 || !described || count < 1) {
        std::printf("FAILED: %d frames, %d bodies, connected %d, %d models\n", frames.load(),
                    bodies.load(), description.connected, count);
        return 1;
    }
    std::printf("outside client, mode %s: %d frames from %s\n", argv[1], frames.load(),
                description.hostApp);
    return 0;
}
