// The engine looks up its server's host name, and a name server that never answers holds that
// lookup for the resolver's whole time-out. Here the name server named in the namespace's
// resolv.conf is an address on the link that nobody holds. Disconnecting, destroying the
// client and unloading the module must not wait for the lookup, and the lookup must not run
// module code once the module is gone: the module stays mapped until the lookup has left it.
//
// The client lives in a small module of its own (UnloadProbe.cpp) that links libOstraMoCap,
// loaded by path: this program holds no copy of the client. The checks run in a copy of this
// program that `ip netns exec` starts inside the namespace, where that resolv.conf applies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "net/NetNamespace.h"
#include "net/TestWire.h"
#include "net/UdpPeer.h"

namespace {

constexpr const char* kInside = "OSTRA_INSIDE_SILENT_NAME_SERVER";
constexpr const char* kProbe = OSTRA_UNLOAD_PROBE_PATH;
constexpr const char* kClientHost = "198.18.9.1";
constexpr int kPromptMs = 100;

// True while the client module is mapped into this process.
bool ClientModuleMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libOstraMoCap.so") != std::string::npos)
            return true;
    }
    return false;
}

template <class F>
F Entry(void* module, const char* name) {
    return reinterpret_cast<F>(dlsym(module, name));
}

// Inside the namespace: a server on this host's address answers pings, so each connection
// starts a lookup of that address, which the silent name server holds.
void DisconnectAndUnloadWhileTheLookupHangs() {
    ASSERT_FALSE(ClientModuleMapped());
    const uint8_t version[4] = {1, 0, 0, 0};
    const uint8_t protocol[4] = {2, 3, 0, 0};
    const nettest::Bytes reply =
        testwire::PeerDatagram(testwire::kPingReply, "Halden", version, protocol);
    nettest::UdpPeer server(kClientHost, 0, [&](const nettest::Received& d, nettest::UdpPeer& p) {
        if (d.Command() == testwire::kPing)
            p.SendTo(d.from, reply);
    });
    ASSERT_TRUE(server.Ok());

    void* probe = dlopen(kProbe, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto connect = Entry<int (*)(int, const char*, const char*, int)>(probe, "ProbeConnect");
    auto hostName = Entry<void (*)(char*, int)>(probe, "ProbeHostName");
    auto uninitialize = Entry<long long (*)()>(probe, "ProbeUninitialize");
    auto destroy = Entry<long long (*)()>(probe, "ProbeDestroy");
    ASSERT_TRUE(connect && hostName && uninitialize && destroy);

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "unicast" : "multicast");
        ASSERT_EQ(connect(mode, kClientHost, kClientHost, server.Port()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char name[256];
        hostName(name, sizeof name);
        EXPECT_STREQ(name, "") << "the name server answered after all: nothing is shown here";
        EXPECT_LT(uninitialize(), kPromptMs);
        ASSERT_EQ(connect(mode, kClientHost, kClientHost, server.Port()), 0);
        EXPECT_LT(destroy(), kPromptMs);
    }

    const auto start = std::chrono::steady_clock::now();
    dlclose(probe);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count(),
              kPromptMs);
    EXPECT_TRUE(ClientModuleMapped()) << "the hanging lookups hold the client module";
    // The resolver gives up after its time-out (2 s here); then the lookups leave the module
    // and the last of them lets it go.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ClientModuleMapped() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ClientModuleMapped()) << "the module was never unloaded";
    // Nothing of the module runs any more: the process goes on unharmed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(SilentNameServer, DisconnectAndUnloadDoNotWaitForTheHostNameLookup) {
    if (std::getenv(kInside) != nullptr) {
        DisconnectAndUnloadWhileTheLookupHangs();
        return;
    }
    const std::string why = nettest::NamespacesUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    nettest::NetNamespace host, other;
    ASSERT_TRUE(host.Ok() && other.Ok());
    ASSERT_TRUE(nettest::Link(host, std::string(kClientHost) + "/24", other, "198.18.9.2/24"));
    // 198.18.9.53 is on the link, and nobody holds it.
    ASSERT_TRUE(host.SetResolvConf("nameserver 198.18.9.53\noptions timeout:2 attempts:1\n"));
    EXPECT_TRUE(host.RunTestsInside(
        "SilentNameServer.DisconnectAndUnloadDoNotWaitForTheHostNameLookup", kInside));
}

}  // namespace
