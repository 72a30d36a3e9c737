// The C interface against the simulator: what the C++ client gives, through C functions, for
// both modes and the server types' skeleton layouts; and what the C calls add (read-only
// texts, the local address in use, request defaults, the message callback's const text).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EngineFixtures.h"
#include "client/PalluxC.h"
#include "net/NetNamespace.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::client {
namespace {

using ostra::sim::App;

// One server type's skeleton and the segment count the tests hold it to. App and toes set up the
// simulator, while segments is only the expected value, compared with both the skeleton's
// description and the streamed frame. A new row in kLayouts therefore needs the count the
// simulator really sends.
struct Layout {
    const char* name;
    App app;
    bool toes;
    int segments;  // as the server types document their skeletons
};
const Layout kLayouts[] = {
    {"Halden", App::Halden, false, 21},
    {"Ostra", App::Ostra, false, 24},
    {"OstraWithToes", App::Ostra, true, 26},
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

// Both ports are given as 0, so a test has to ask the started server for its CommandPort and
// DataPort. Null means that Start failed; the server object is already gone by then, and callers
// must check before using it.
std::unique_ptr<ostra::sim::SimServer> StartServer(bool unicast, const Layout& layout) {
    ostra::sim::SimOptions o;
    o.commandPort = 0;
    o.dataPort = 0;
    o.unicast = unicast;
    o.app = layout.app;
    o.toes = layout.toes;
    o.rate = 200.0;
    o.duration = 60.0;
    o.rigidBodies = 2;
    o.skeletons = 1;
    o.quiet = true;
    std::unique_ptr<ostra::sim::SimServer> server(new ostra::sim::SimServer(o));
    if (!server->Start())
        return nullptr;
    return server;
}

// What the callback saw, for the test's thread to read under the lock.
struct Seen {
    // Static, as the C interface takes a plain function pointer; the Seen to fill comes back
    // through user. All fields are written under one hold of the lock, so a reader that takes the
    // lock sees values of a single frame.
    static void OSTRA_CDECL Callback(sFrameOfMocapData* frame, void* user) {
        Seen& s = *static_cast<Seen*>(user);
        std::lock_guard<std::mutex> hold(s.lock);
        ++s.frames;
        s.rigidBodies = frame->rigidBodyCount;
        // The first element is read only when the count says there is one; -1 stands for no body,
        // and likewise below for no skeleton.
        s.firstBodyId = frame->rigidBodyCount > 0 ? frame->rigidBodies[0].id : -1;
        s.skeletons = frame->skeletonCount;
        s.segments = frame->skeletonCount > 0 ? frame->skeletons[0].rigidBodyCount : -1;
        s.labeledMarkers = frame->labeledMarkerCount;
        s.lastNumber = frame->frameNumber;
    }
    // Takes the lock itself, so it must not be called while holding it: std::mutex is not
    // recursive.
    int Frames() {
        std::lock_guard<std::mutex> hold(lock);
        return frames;
    }
    std::mutex lock;
    // The -1 values cannot be mistaken for a count, so a check made before the first frame fails
    // instead of matching by chance.
    int frames = 0, rigidBodies = -1, firstBodyId = -1, skeletons = -1, segments = -1,
        labeledMarkers = -1, lastNumber = -1;
};

// What the raw callback saw: the datagrams by message id, those whose header's byte count
// is not what arrived, and the frame numbers of the stream's datagrams.
struct RawSeen {
    static void OSTRA_CDECL Callback(const char* datagram, int bytes, void* user) {
        RawSeen& s = *static_cast<RawSeen*>(user);
        std::lock_guard<std::mutex> hold(s.lock);
        // Too short for the four header bytes read below, so it is counted as not whole and gets
        // no entry by id.
        if (bytes < 4) {
            ++s.notWhole;
            return;
        }
        const unsigned char* b = reinterpret_cast<const unsigned char*>(datagram);
        // Two little-endian 16-bit fields, id then payload size, put together byte by byte so that
        // neither alignment nor the machine's byte order matters. Bytes 2C 01 give 0x2C + 0x100 =
        // 300.
        const int id = b[0] | b[1] << 8;
        const int payloadBytes = b[2] | b[3] << 8;
        ++s.byId[id];
        // The header states the payload without its own four bytes: a datagram of 104 bytes must
        // say 100.
        if (payloadBytes != bytes - 4)
            ++s.notWhole;
        // The frame number is the first four payload bytes, hence at least 8 bytes in all. The top
        // byte is shifted as unsigned, because 0x80 or more shifted by 24 does not fit an int; the
        // result is then stored as int, to compare with the decoded frame's number.
        if (id == testwire::kFrameOfData && bytes >= 8)
            s.frameNumbers.insert(static_cast<int>(b[4] | b[5] << 8 | b[6] << 16 |
                                                   static_cast<unsigned>(b[7]) << 24));
    }
    std::mutex lock;
    std::map<int, int> byId;
    int notWhole = 0;
    std::set<int> frameNumbers;
};

// Polls until the description is there and says connected. The && matters: d has no initial value,
// and is looked at only once the call has returned 0.
bool WaitConnectedC(PalluxClientHandle* client) {
    sServerDescription d;
    return WaitUntil(
        [&] { return PalluxClient_GetServerDescription(client, &d) == 0 && d.connected == 1; });
}

// The int is the mode given to PalluxClient_Create: 0 for multicast, 1 for unicast. The simulator
// must be started in the same mode.
class PalluxCStream : public ::testing::TestWithParam<std::tuple<int, Layout>> {};

// Two modes by three layouts make six runs, with names such as UnicastOstraWithToes.
INSTANTIATE_TEST_SUITE_P(ModesAndLayouts, PalluxCStream,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Unicast" : "Multicast") +
                                    std::get<1>(info.param).name;
                         });

TEST_P(PalluxCStream, DescriptionsAndFramesReachTheCCaller) {
    const int mode = std::get<0>(GetParam());
    const Layout& layout = std::get<1>(GetParam());
    std::unique_ptr<ostra::sim::SimServer> sim = StartServer(mode != 0, layout);
    ASSERT_TRUE(sim);
    PalluxClientHandle* client = PalluxClient_Create(mode);
    ASSERT_NE(client, nullptr);
    Seen seen;
    // Both callbacks are set before Initialize, so that the first replies of the connection, the
    // ping reply among them, can be counted too. Seen and raw have to outlive the client's use of
    // them.
    PalluxClient_SetDataCallback(client, Seen::Callback, &seen);
    RawSeen raw;
    ASSERT_EQ(PalluxClient_SetRawCallback(client, RawSeen::Callback, &raw), 0);
    ASSERT_EQ(PalluxClient_Initialize(client, "127.0.0.1", "127.0.0.1", sim->CommandPort(),
                                      sim->DataPort()),
              0);
    ASSERT_TRUE(WaitConnectedC(client));

    sServerDescription server;
    ASSERT_EQ(PalluxClient_GetServerDescription(client, &server), 0);
    EXPECT_STREQ(server.hostApp, layout.app == App::Halden ? "Halden" : "Ostra");
    EXPECT_EQ(server.protocolVer[0], 2);
    EXPECT_EQ(server.protocolVer[1], 3);

    sDataDescriptions* models = nullptr;
    // Two walkers' and props' marker sets, two rigid bodies, one skeleton.
    ASSERT_EQ(PalluxClient_GetDataDescriptions(client, &models), 6);
    ASSERT_NE(models, nullptr);
    std::vector<int> bodyIds;
    const sSkeletonDef* skeleton = nullptr;
    // The type tells what def points to, so each cast comes only after its check. The ids keep the
    // order of the descriptions, and the first is later compared with the first body of a frame.
    for (int i = 0; i < models->descriptionCount; ++i) {
        const sDescriptionEntry& e = models->entries[i];
        if (e.type == DESC_RIGID_BODY)
            bodyIds.push_back(static_cast<const sRigidBodyDef*>(e.def)->id);
        if (e.type == DESC_SKELETON)
            skeleton = static_cast<const sSkeletonDef*>(e.def);
    }
    ASSERT_EQ(bodyIds.size(), 2u);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->rigidBodyCount, layout.segments);

    // Frames counted from now on were decoded under the server's protocol.
    const int before = seen.Frames();
    // Eleven further frames, some 55 ms at 200 Hz.
    ASSERT_TRUE(WaitUntil([&] { return seen.Frames() > before + 10; }));
    {
        // The stream is still running, so the callback may write at any moment.
        std::lock_guard<std::mutex> hold(seen.lock);
        EXPECT_EQ(seen.rigidBodies, 2);
        EXPECT_EQ(seen.firstBodyId, bodyIds[0]);
        EXPECT_EQ(seen.skeletons, 1);
        EXPECT_EQ(seen.segments, layout.segments);
        // One marker for each segment and three for each of the two rigid bodies: 21 + 6 = 27 for
        // Halden, 26 + 6 = 32 with toes.
        EXPECT_EQ(seen.labeledMarkers, layout.segments + 2 * 3);
    }
    sFrameOfMocapData* last = PalluxClient_GetLastFrameOfData(client);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->skeletonCount, 1);
    EXPECT_EQ(PalluxClient_GetLastFrameOfData(client), last);  // the client's own record
    // Comes before the checks of raw and seen below, which take no lock and so need the callbacks
    // to have ended.
    PalluxClient_Destroy(client);

    // The raw callback saw the server's datagrams whole: its ping reply, the model
    // definitions, the stream and the frame reply; among them the frame last decoded.
    EXPECT_EQ(raw.notWhole, 0);
    // Indexing the map gives 0 for an id that never came, so a missing kind of datagram fails the
    // check.
    EXPECT_GE(raw.byId[testwire::kPingReply], 1);
    EXPECT_GE(raw.byId[testwire::kModelDefinition], 1);
    EXPECT_GT(raw.byId[testwire::kFrameOfData], 10 + 1);
    // Ties the two callbacks together: the number decoded last must also be found in the bytes the
    // raw callback got.
    EXPECT_EQ(raw.frameNumbers.count(seen.lastNumber), 1u) << seen.lastNumber;
}

// A running simulator and a client of the same mode, created but not initialised: each test calls
// Initialize itself, with the texts it wants to try.
class PalluxCCalls : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The first layout is Halden, the name the AppName request below expects in reply.
        sim = StartServer(GetParam() != 0, kLayouts[0]);
        ASSERT_TRUE(sim);
        client = PalluxClient_Create(GetParam());
        ASSERT_NE(client, nullptr);
    }
    // GoogleTest runs this even after a failed SetUp, which is why client starts as null. The
    // client goes first; the simulator follows with the fixture's members.
    void TearDown() override { PalluxClient_Destroy(client); }

    std::unique_ptr<ostra::sim::SimServer> sim;
    PalluxClientHandle* client = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Modes, PalluxCCalls, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

// In read-only memory: a write into either text would fault.
const char kLoopback[] = "127.0.0.1";
const char kThisComputer[] = "";

TEST_P(PalluxCCalls, InitializeOnlyReadsItsTextsAndTellsTheLocalAddress) {
    // Filled beforehand, so that the empty text after the refused call shows the buffer was
    // cleared.
    char address[16] = "x";
    EXPECT_EQ(PalluxClient_LocalAddress(client, address, sizeof address), 3);
    EXPECT_STREQ(address, "");
    ASSERT_EQ(PalluxClient_Initialize(client, kLoopback, kThisComputer, sim->CommandPort(),
                                      sim->DataPort()),
              0);
    EXPECT_STREQ(kThisComputer, "");
    EXPECT_TRUE(WaitConnectedC(client));  // this computer: the local address

    EXPECT_EQ(PalluxClient_LocalAddress(client, address, sizeof address), 0);
    EXPECT_STREQ(address, "127.0.0.1");
    // The address has nine characters and its NUL, so 10 bytes are enough. With 9 the call fails
    // and empties the buffer; it does not cut the text.
    EXPECT_EQ(PalluxClient_LocalAddress(client, address, 10), 0);  // just fits
    EXPECT_EQ(PalluxClient_LocalAddress(client, address, 9), 3);
    EXPECT_STREQ(address, "");
    EXPECT_EQ(PalluxClient_LocalAddress(client, nullptr, 16), 3);

    ASSERT_EQ(PalluxClient_Uninitialize(client), 0);
    EXPECT_EQ(PalluxClient_LocalAddress(client, address, sizeof address), 3);
    // The address as the client took it, whatever form it was given in.
    ASSERT_EQ(
        PalluxClient_Initialize(client, "127.1", kLoopback, sim->CommandPort(), sim->DataPort()),
        0);
    // The short form given above is reported written out in full.
    EXPECT_EQ(PalluxClient_LocalAddress(client, address, sizeof address), 0);
    EXPECT_STREQ(address, "127.0.0.1");
}

TEST_P(PalluxCCalls, TextRequestsWithTheDefaultsOrTheirOwnTries) {
    ASSERT_EQ(
        PalluxClient_Initialize(client, kLoopback, kLoopback, sim->CommandPort(), sim->DataPort()),
        0);
    ASSERT_TRUE(WaitConnectedC(client));
    void* reply = nullptr;
    int bytes = -1;
    // Zero tries together with zero wait selects the defaults.
    ASSERT_EQ(PalluxClient_SendMessageAndWait(client, "AppName", 0, 0, &reply, &bytes), 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(static_cast<const char*>(reply), "Halden");
    // Six letters and the NUL.
    EXPECT_EQ(bytes, 7);
    // Reply still points to the previous answer here, so the null check below shows that a refused
    // request resets it.
    EXPECT_EQ(PalluxClient_SendMessageAndWait(client, "NoSuchRequest", 3, 100, &reply, &bytes), 4);
    EXPECT_EQ(reply, nullptr);
    // Tries 0 with a wait given is the C++ call's: nothing is sent.
    EXPECT_EQ(PalluxClient_SendMessageAndWait(client, "AppName", 0, 100, &reply, &bytes), 3);
}

// Ten tries of 20 ms are 200 ms without an answer; the check asks for 190 to allow for timer
// rounding. Only a lower bound is set, as a loaded machine may take longer.
TEST(PalluxCRequests, TheDefaultsAreTenTriesOfTwentyMilliseconds) {
    UdpPeer silent;  // a server that never answers
    ASSERT_TRUE(silent.Ok());
    PalluxClientHandle* client = PalluxClient_Create(1);
    // Initialize succeeds although nobody answers; the silence shows only in the request.
    ASSERT_EQ(PalluxClient_Initialize(client, kLoopback, kLoopback, silent.Port(), 0), 0);
    // Neither null nor zero to begin with, so the checks prove that the failed call wrote both
    // outputs.
    void* reply = &silent;
    int bytes = -1;
    int result = 0;
    const long long ms = ElapsedMs(
        [&] { result = PalluxClient_SendMessageAndWait(client, "AppName", 0, 0, &reply, &bytes); });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_GE(ms, 190);
    PalluxClient_Destroy(client);
}

// The process-wide trace settings, through C.
std::mutex messagesLock;
// Global, because the message callback has no user pointer to carry a record. Reached only under
// messagesLock.
std::vector<std::pair<int, std::string>> messages;
void OSTRA_CDECL KeepMessage(int level, const char* text) {
    std::lock_guard<std::mutex> hold(messagesLock);
    // Builds a std::string from the text, so nothing kept here depends on the caller's pointer.
    messages.emplace_back(level, text);
}
// Counts exact matches of the text whatever their level, so other messages in the process do not
// disturb the result.
int MessagesLike(const std::string& text) {
    std::lock_guard<std::mutex> hold(messagesLock);
    int n = 0;
    for (const auto& m : messages)
        n += m.second == text ? 1 : 0;
    return n;
}

TEST(PalluxCTrace, TheMessageCallbackAndVerbosityActForTheWholeProcess) {
    UdpPeer silent;
    ASSERT_TRUE(silent.Ok());
    PalluxClientHandle* client = PalluxClient_Create(0);
    // Done before the callback is set; each later Initialize is refused with 1 and serves only to
    // trigger the message.
    ASSERT_EQ(PalluxClient_Initialize(client, kLoopback, kLoopback, silent.Port(), 0), 0);
    const std::string already = "[Client] Already Initialized.";  // level 2
    {
        std::lock_guard<std::mutex> hold(messagesLock);
        messages.clear();  // of an earlier run in this process
    }
    PalluxClient_SetMessageCallback(KeepMessage);
    PalluxClient_SetVerbosityLevel(1);
    EXPECT_EQ(PalluxClient_Initialize(client, kLoopback, kLoopback, 0, 0), 1);
    // The same refusal is tried three times: level 1 filters the message out, level 2 lets it
    // through once, and without a callback the count stays at 1.
    EXPECT_EQ(MessagesLike(already), 0);
    PalluxClient_SetVerbosityLevel(2);
    EXPECT_EQ(PalluxClient_Initialize(client, kLoopback, kLoopback, 0, 0), 1);
    EXPECT_EQ(MessagesLike(already), 1);
    PalluxClient_SetMessageCallback(nullptr);
    EXPECT_EQ(PalluxClient_Initialize(client, kLoopback, kLoopback, 0, 0), 1);
    EXPECT_EQ(MessagesLike(already), 1);
    PalluxClient_Destroy(client);
}

TEST(PalluxCHelpers, VersionAndTimecode) {
    // Nines, so that a byte left unwritten would show, the two zeros included.
    unsigned char version[4] = {9, 9, 9, 9};
    PalluxClient_Version(version);
    EXPECT_EQ(std::vector<int>(version, version + 4), (std::vector<int>{2, 4, 0, 0}));
    char text[28];
    // Each byte of the timecode becomes one two-digit field, highest first, and the second
    // argument follows the point.
    EXPECT_EQ(PalluxClient_TimecodeStringify(0x01020304u, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "01:02:03:04.0");
    // Six bytes hold five characters and the NUL; the result is 1 even for a cut text, and for a
    // null buffer below.
    EXPECT_EQ(PalluxClient_TimecodeStringify(0x01020304u, 0xFFFFFFFFu, text, 6), 1);
    EXPECT_STREQ(text, "01:02");  // cut to the buffer, with its NUL
    EXPECT_EQ(PalluxClient_TimecodeStringify(0x01020304u, 0, nullptr, 28), 1);
}

// An empty local address asks for the first interface; C callers learn it through
// PalluxClient_LocalAddress, since their texts are never written.
TEST(PalluxCNamespace, AnEmptyLocalAddressTakesTheFirstInterfaceAndTellsIt) {
    // The reason the namespaces cannot be used here; an empty one means the test can run.
    const std::string why = nettest::NamespacesUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    nettest::NetNamespace host, other;
    ASSERT_TRUE(host.Ok() && other.Ok());
    // Gives host two interfaces, so that taking the first is a real choice; the order of these
    // links decides which one is expected.
    ASSERT_TRUE(nettest::Link(host, "198.18.1.1/24", other, "198.18.1.2/24"));
    ASSERT_TRUE(nettest::Link(host, "198.18.2.1/24", other, "198.18.2.2/24"));
    // Null and the empty text must act alike. The cast gives both list elements the one type the
    // loop needs.
    for (const char* local : {static_cast<const char*>(nullptr), kThisComputer}) {
        PalluxClientHandle* client = PalluxClient_Create(1);
        char address[16] = "";
        // A socket belongs to the network namespace it is opened in, so the peer and the client's
        // Initialize both run inside host. The address is declared outside to be checked after the
        // client is gone.
        ASSERT_TRUE(host.Run([&] {
            UdpPeer server("198.18.1.1", 0);
            ASSERT_TRUE(server.Ok());
            EXPECT_EQ(PalluxClient_Initialize(client, local, kThisComputer, server.Port(), 0), 0);
            EXPECT_EQ(PalluxClient_LocalAddress(client, address, sizeof address), 0);
            PalluxClient_Destroy(client);
        }));
        EXPECT_STREQ(address, "198.18.1.1");
    }
}

}  // namespace
}  // namespace ostra::client
