// A take recorded while the plug-in keyed a live stream, replayed later through "sim --replay"
// and keyed again: every key of every figure equals the live one for the same streamed frames.
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/standin/Node.h"
#include "ostra-host/HostFixture.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::hostapp {
namespace {

using ostra::standin::TheScene;

using Keys = std::map<std::string, std::vector<ostra::standin::KeyEntry>>;

// Every key of the scene, by node name.
Keys AllKeys() {
    Keys keys;
    std::vector<ostra::standin::Node*> todo = {TheScene().Root()};
    while (!todo.empty()) {
        ostra::standin::Node* n = todo.back();
        todo.pop_back();
        std::vector<ostra::standin::KeyEntry> k = n->Keys();
        if (!k.empty())
            keys[n->Name()] = k;
        for (int i = 0; i < n->NumberOfChildren(); ++i)
            todo.push_back(n->Child(i));
    }
    return keys;
}

bool SameValues(const ostra::standin::KeyEntry& a, const ostra::standin::KeyEntry& b) {
    if (std::string(a.track) != b.track || a.valueCount != b.valueCount)
        return false;
    for (int i = 0; i < a.valueCount; ++i) {
        if (a.value[i] != b.value[i])
            return false;
    }
    return true;
}

struct Layout {
    const char* name;
    std::string simFlags;
    std::string panelClicks;  // server type and transport, before connecting
    bool unicast;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class TakeReplay : public HostTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LoadModule();
    }
    void Restart() {
        TearDown();
        SetUp();
    }

    // Connects the panel to the running simulator, attaches a Biped and a node, records 100
    // frames with key 1 and waits for the key pass: the keys it made.
    Keys KeyOneRecording() {
        const std::string script = "open\n" + GetParam().panelClicks +
                                   "type 1050 127.0.0.1\n"
                                   "type 1051 $SIM_ADDRESS\n"
                                   "type 1055 $SIM_COMMAND_PORT\n"
                                   "type 1057 $SIM_DATA_PORT\n"
                                   "type 1060 $SIM_MULTICAST\n"
                                   "click 1016\n"
                                   "biped Dancer\n"
                                   "node Prop 10 20 30\n"
                                   "select Dancer\n"
                                   "click 1012\n"
                                   "choose 1011 \"Rigid Body 1\"\n"
                                   "select Prop\n"
                                   "click 1012\n"
                                   "range 0 100\n"
                                   "spin 1053 1\n"
                                   "spin 1039 100\n"
                                   "click 1054\n"
                                   "wait 60000 until 1054 unchecked\n";
        EXPECT_TRUE(Run(script)) << err.str();
        return AllKeys();
    }
};

TEST_P(TakeReplay, KeysOfAReplayedTakeEqualThoseOfTheLiveStream) {
    const Layout& layout = GetParam();
    // Named for the process too: another run of the suite may be at the same test.
    const std::string take =
        testing::TempDir() + "/replay-" + layout.name + "-" + std::to_string(getpid()) + ".plxtake";
    std::remove(take.c_str());

    // Live: the simulator in the host, pallux-listen recording the same stream beside the panel.
    ASSERT_TRUE(Run("sim --seed 11 --rate 100 " + layout.simFlags)) << err.str();
    const std::string command = std::string(OSTRA_TEST_LISTEN) + " --verbosity 0 --timeout 1" +
                                " --command-port " + std::to_string(session->Sim()->CommandPort()) +
                                " --data-port " + std::to_string(session->Sim()->DataPort()) +
                                (layout.unicast ? " --unicast" : "") + " --record " + take +
                                " > /dev/null";
    int listened = -1;
    std::thread listener([&] { listened = std::system(command.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Keys live = KeyOneRecording();
    ASSERT_TRUE(Run("sim stop")) << err.str();
    listener.join();  // it ends a second after the stream
    ASSERT_EQ(listened, 0);

    // Later, in a fresh scene: the take replayed, keyed again the same way.
    Restart();
    ASSERT_TRUE(Run("sim --replay " + take + (layout.unicast ? " --unicast" : ""))) << err.str();
    const Keys replayed = KeyOneRecording();
    ASSERT_TRUE(Run("sim stop")) << err.str();
    std::remove(take.c_str());

    // Each recording starts at the first frame after Record went down, so the two take their
    // keys from 0 at different streamed frames. At the true offset between them every key of
    // every node that both have is the same; at any other, hardly one is.
    ASSERT_EQ(live.size(), replayed.size());
    ASSERT_TRUE(live.count("Dancer") && live.count("Prop"));
    using Track = std::map<std::pair<std::string, long>, const ostra::standin::KeyEntry*>;
    Track want;
    long last = 0;
    for (const auto& node : live) {
        for (const ostra::standin::KeyEntry& k : node.second) {
            want[{node.first + " " + k.track, k.time}] = &k;
            last = std::max<long>(last, k.time);
        }
    }
    long bestShift = 0;
    size_t best = 0;
    for (long shift = -last; shift <= last; shift += 48) {
        size_t same = 0, differ = 0;
        for (const auto& node : replayed) {
            for (const ostra::standin::KeyEntry& k : node.second) {
                const auto w = want.find({node.first + " " + k.track, k.time + shift});
                if (w != want.end())
                    ++(SameValues(*w->second, k) ? same : differ);
            }
        }
        if (differ == 0 && same > best)
            best = same, bestShift = shift;
    }
    // Most of the 100 frames overlap, on every bone of the Biped and on the node, both tracks.
    EXPECT_GT(best, 40u * 2 * 20) << "at the best offset, " << bestShift / 48 << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TakeReplay,
    ::testing::Values(Layout{"HaldenMulticast", "--app halden", "", false},
                      Layout{"OstraUnicast", "--app ostra --skeletons 2 --rigid-bodies 2 --unicast",
                             "click 1062\nclick 1059\n", true},
                      // A left-hand server's take keeps its rotations as recorded, and is keyed
                      // in the sense measured from it, as the live stream was.
                      Layout{"OstraToesLeftHand", "--app ostra --toes --rotation-sense left-hand",
                             "click 1062\nclick 1038\n", false}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostra::hostapp
