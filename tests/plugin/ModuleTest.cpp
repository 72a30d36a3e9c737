// The built module, loaded by path as a host loads it: its entry points by name, the first
// opening of its panel, and unloading it while it is connected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "host/PluginBase.h"
#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "plugin/PanelIds.h"
#include "tests/plugin/ModuleLoader.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::plugin {
namespace {

namespace ui = ostra::standin;

const char* const kModule = OSTRA_MODULE_PATH;

// Why the window system made no panel, where it can tell.
std::string Why() {
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#else
    return ui::LastError();
#endif
}

const char* const kPanelTitle = "Corvida Motion Capture";

#if defined(_WIN32)
// Carries the wanted title into the enumeration callback and the matching window back out; `found`
// stays null when no title matches.
struct TitleSearch {
    const char* title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<TitleSearch*>(search);
    // Longer titles are cut to 63 characters, which is ample for telling the panel's 22-character
    // title from others.
    char text[64] = "";
    GetWindowTextA(window, text, sizeof text);
    if (std::strcmp(text, s.title) != 0)
        return TRUE;
    // Returning FALSE ends the enumeration at the first match, while TRUE above moves on to the
    // next window.
    s.found = window;
    return FALSE;
}
#endif

// The panel this test made. Windows keeps one list of top-level windows for the whole desktop,
// and the suites run side by side: a search by title alone finds another process's panel.
HWND OwnPanel() {
#if defined(_WIN32)
    TitleSearch search{kPanelTitle, nullptr};
    // Looks only at windows of the calling thread, so it must run on the thread that opened the
    // panel.
    EnumThreadWindows(GetCurrentThreadId(), MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
#else
    return FindWindowA(nullptr, kPanelTitle);
#endif
}

// The module's five exports, looked up once by name. A missing one is left null, so All() has to
// hold before any is called. The pointers lead into the module's code and are valid only while it
// stays loaded.
struct EntryPoints {
    explicit EntryPoints(const LoadedModule& m)
        : description(m.Function<const char* (*)()>("LibDescription")),
          numberClasses(m.Function<int (*)()>("LibNumberClasses")),
          classDesc(m.Function<ClassDesc* (*)(int)>("LibClassDesc")),
          version(m.Function<unsigned long (*)()>("LibVersion")),
          canAutoDefer(m.Function<int (*)()>("CanAutoDefer")) {}
    bool All() const {
        return description && numberClasses && classDesc && version && canAutoDefer;
    }

    const char* (*description)();
    int (*numberClasses)();
    ClassDesc* (*classDesc)(int);
    unsigned long (*version)();
    int (*canAutoDefer)();
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Reset();
        ostra::standin::TheScene().Reset();
        host = ui::CreateTopWindow("Host", RECT{0, 0, 1600, 900});
    }
    void TearDown() override {
        // Runs after the test body, when a LoadedModule local to it has already been destroyed and
        // its module unloaded.
        ui::Reset();
        ostra::standin::TheScene().Reset();
    }

    // Opens the module's utility as the host does; the panel that it made.
    HWND OpenUtility(const EntryPoints& entry) {
        // The cast relies on class 0 being the utility, the single class that the module reports.
        auto* utility = static_cast<UtilityObj*>(entry.classDesc(0)->Create(FALSE));
        ostra::standin::Scene& scene = ostra::standin::TheScene();
        utility->BeginEditParams(&scene.App(), &scene.UtilityPanel());
        // The panel is found by its title, since nothing returned by the calls above is used to
        // reach it.
        return OwnPanel();
    }

    HWND host = nullptr;
};

TEST_F(ModuleTest, EntryPointsAreFoundByName) {
    LoadedModule module(kModule);
    ASSERT_TRUE(module.Ok()) << module.Error();
    const EntryPoints entry(module);
    ASSERT_TRUE(entry.All());
    EXPECT_STREQ(entry.description(), "Corvida Motion Capture");
    EXPECT_EQ(entry.numberClasses(), 1);
    EXPECT_EQ(entry.version(), 0x32C82300UL);
    EXPECT_EQ(entry.canAutoDefer(), 1);
    ClassDesc* desc = entry.classDesc(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(entry.classDesc(0), desc);
    // Index 0 is the only valid one; the neighbours on both sides, 1 and -1, must give null rather
    // than a descriptor.
    EXPECT_EQ(entry.classDesc(1), nullptr);
    EXPECT_EQ(entry.classDesc(-1), nullptr);
    // Both arguments must yield the same pointer: the module hands out one shared object, not a
    // new one for each call.
    EXPECT_EQ(desc->Create(TRUE), desc->Create(FALSE));
#if !defined(_WIN32)
    EXPECT_GE(ui::CommonControlsInitCount(), 1);
#endif
}

TEST_F(ModuleTest, TheFirstOpeningShowsEveryDefault) {
    LoadedModule module(kModule);
    ASSERT_TRUE(module.Ok()) << module.Error();
    const EntryPoints entry(module);
    ASSERT_TRUE(entry.All());
    HWND panel = OpenUtility(entry);
    ASSERT_NE(panel, nullptr) << Why();
    // Opening the panel makes exactly one request to the host to close the utility, and the panel
    // is still there to be read afterwards.
    EXPECT_EQ(ostra::standin::TheScene().CloseUtilityCount(), 1);

    const struct {
        int id;
        const char* text;
    } texts[] = {
        {IDC_LOCAL_ADDRESS, "127.0.0.1"},
        {IDC_SERVER_ADDRESS, "127.0.0.1"},
        {IDC_COMMAND_PORT, "1510"},
        {IDC_DATA_PORT, "1511"},
        {IDC_MULTICAST_ADDRESS, "239.255.42.99"},
        {IDC_CONNECT, "Connect to Halden"},
        {IDC_REFRESH_EDIT, "30"},
        {IDC_ROOT_INDEX_EDIT, "0"},
        {IDC_OFFSET_X_EDIT, "0"},
        {IDC_OFFSET_Y_EDIT, "0"},
        {IDC_OFFSET_Z_EDIT, "0"},
        {IDC_SCALE_XY_EDIT, "100"},
        {IDC_SCALE_Z_EDIT, "100"},
        {IDC_FRAMES_EDIT, "3000"},
        {IDC_KEY_EDIT, "4"},
        {IDC_SLOT, "Biped 1"},
        {IDC_SELECT, "Select Biped"},
        {IDC_RECORD, "Record"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(ui::Text(panel, t.id), t.text) << "control " << t.id;
    }
    for (int id : {IDC_MULTICAST, IDC_HALDEN, IDC_NO_TOES}) {
        EXPECT_TRUE(ui::Checked(panel, id)) << "control " << id;
    }
    // Holds the other half of each choice checked above (unicast, Ostra, with toes), so a pair
    // with both buttons set fails, along with the toggles that must start released.
    for (int id : {IDC_UNICAST, IDC_OSTRA, IDC_WITH_TOES, IDC_CONNECT, IDC_PAUSE, IDC_RECORD}) {
        EXPECT_FALSE(ui::Checked(panel, id)) << "control " << id;
    }
    // The slot starts at "Biped 1", and the rigid body control is hidden with that choice.
    EXPECT_FALSE(ui::Shown(panel, IDC_RIGID_BODY));

    const std::vector<std::string> entries = ui::Entries(panel, IDC_SLOT);
    // Ten Bipeds fill indices 0 to 9 and ten rigid bodies 10 to 19. Checking 9, 10 and 19 pins the
    // boundary between the groups and the end of the list.
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[9], "Biped 10");
    EXPECT_EQ(entries[10], "Rigid Body 1");
    EXPECT_EQ(entries[19], "Rigid Body 10");

    const struct {
        int id;
        const char* tip;
    } tips[] = {
        {IDC_LOCAL_ADDRESS, "IP address of this PC"},
        {IDC_SERVER_ADDRESS, "IP address of the PC running Halden/Ostra"},
        {IDC_REFRESH_SPIN, "How often to update biped animation during preview in FPS"},
        {IDC_ROOT_INDEX_SPIN, "Index of root bone streamed from Halden/Ostra"},
        {IDC_OFFSET_X_SPIN, "Translates biped in X direction"},
        {IDC_OFFSET_Y_SPIN, "Translates biped in Y direction"},
        {IDC_OFFSET_Z_SPIN, "Translates biped in Z direction"},
        {IDC_SCALE_XY_SPIN, "Scales biped horizontal translation"},
        {IDC_SCALE_Z_SPIN, "Scales biped vertical translation"},
        {IDC_FRAMES_SPIN, "Number of frames to record(100 FPS)"},
        {IDC_KEY_SPIN, "Sets key every n-frames"},
    };
    for (const auto& t : tips) {
        EXPECT_EQ(ui::Tooltip(panel, t.id), t.tip) << "control " << t.id;
    }
    for (int id : {IDC_COMMAND_PORT, IDC_DATA_PORT, IDC_MULTICAST_ADDRESS}) {
        EXPECT_EQ(ui::Tooltip(panel, id), "") << "control " << id;
    }

    // Closed while the module is still loaded; the module itself goes when the test's scope ends.
    ASSERT_TRUE(ui::Close(panel));
    EXPECT_FALSE(IsWindow(panel));
}

#if defined(_WIN32)
// On the system's window system the spinner is a real window: a click on its upper arrow turns
// it up one step, on its lower arrow down, and the linked edit and the panel follow.
TEST_F(ModuleTest, TheSpinnersArrowsTurnItOneStepAtAClick) {
    LoadedModule module(kModule);
    ASSERT_TRUE(module.Ok()) << module.Error();
    HWND panel = OpenUtility(EntryPoints(module));
    ASSERT_NE(panel, nullptr) << Why();
    HWND spinner = GetDlgItem(panel, IDC_FRAMES_SPIN);
    ASSERT_NE(spinner, nullptr);
    RECT r{};
    ASSERT_TRUE(GetClientRect(spinner, &r));
    // The point (1, 1) lies in the upper arrow, and r.bottom - 1 below is the last row of the
    // lower one. From the default 3000, one click up gives 3001 and two clicks down give 2999.
    SendMessageA(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    SendMessageA(spinner, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(ui::Text(panel, IDC_FRAMES_EDIT), "3001");
    for (int i = 0; i < 2; ++i) {
        SendMessageA(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, r.bottom - 1));
        SendMessageA(spinner, WM_LBUTTONUP, 0, MAKELPARAM(1, r.bottom - 1));
    }
    EXPECT_EQ(ui::Text(panel, IDC_FRAMES_EDIT), "2999");
    ASSERT_TRUE(ui::Close(panel));
}
#endif

// Waits, a bounded while, for the threads that were joined to leave the process's list.
bool SettlesAt(int threads, int sockets) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Both counts must match in the same pass, and exactly: too few fails as surely as too many.
    // Counts that have already settled return at once, without a sleep.
    while (RunningThreads() != threads || OpenSockets() != sockets) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(ModuleTest, UnloadingWhileConnectedAndRecordingClosesThePanelAndEndsTheClient) {
    ostra::sim::SimOptions options;
    // Port 0 lets the system choose free ports, so suites running side by side do not collide; the
    // chosen ones are read back from the server and typed into the panel below.
    options.commandPort = 0;
    options.dataPort = 0;
    options.quiet = true;
    ostra::sim::SimServer server(options);
    ASSERT_TRUE(server.Start()) << server.Error();
    // Taken with the server running and the module not yet loaded, so the server's own threads and
    // sockets are part of the baseline and whatever the module adds stands out.
    const int threads = RunningThreads();
    const int sockets = OpenSockets();

    auto module = std::make_unique<LoadedModule>(kModule);
    ASSERT_TRUE(module->Ok()) << module->Error();
#if defined(_WIN32)
    // Needs the handle of the loaded module and must come before the connect click, which raises
    // the first message box; a real box would wait for a user.
    ASSERT_TRUE(ui::RecordMessageBoxesOf(static_cast<HMODULE>(module->Handle())));
#endif
    const EntryPoints entry(*module);
    ASSERT_TRUE(entry.All());
    HWND panel = OpenUtility(entry);
    ASSERT_NE(panel, nullptr) << Why();
    ui::Type(panel, IDC_COMMAND_PORT, std::to_string(server.CommandPort()).c_str());
    ui::Type(panel, IDC_DATA_PORT, std::to_string(server.DataPort()).c_str());
    ASSERT_TRUE(ui::Click(panel, IDC_CONNECT));
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].text, "Successfully connected to Halden");
    // Shows that connecting did add threads and sockets; without this, the return to the baseline
    // at the end would prove nothing.
    EXPECT_GT(RunningThreads(), threads);
    EXPECT_GT(OpenSockets(), sockets);

    ostra::standin::BipedRig* rig = ostra::standin::TheScene().CreateBiped("Dancer");
    // Selected in the scene first, because the click on IDC_SELECT takes the figure from the
    // scene's selection.
    rig->Root()->Select(true);
    ASSERT_TRUE(ui::Click(panel, IDC_SELECT));
    ui::RunFor(100);  // a few preview ticks drive the figure
    ASSERT_TRUE(ui::Click(panel, IDC_RECORD));
    // At the tooltip's 100 FPS the default 3000 frames last 30 seconds, so the recording is still
    // under way when the module is unloaded.
    ASSERT_TRUE(ui::Checked(panel, IDC_RECORD));
    ASSERT_EQ(ui::MessageBoxes().size(), 2u) << "no box but the connection's and the Biped's";

    // Called directly rather than left to the destructor, so that the result and the state
    // afterwards can be checked. From here on the pointers in `entry` must not be called.
    ASSERT_TRUE(module->Unload());
    // The loader counts references, so this also fails if something other than the test still
    // holds the module.
    EXPECT_FALSE(LoadedModule::IsLoaded(kModule));
    EXPECT_FALSE(IsWindow(panel));
#if defined(_WIN32)
    EXPECT_EQ(OwnPanel(), nullptr);
#else
    // An interval of 0 means that no preview timer remains to call into code that is gone.
    EXPECT_EQ(ui::TimerInterval(panel, kPreviewTimerId), 0u);
#endif
    EXPECT_TRUE(SettlesAt(threads, sockets))
        << RunningThreads() << " threads, " << OpenSockets() << " sockets";
    // A leftover callback into the unloaded module would strike while these 100 ms of messages are
    // handled.
    ui::RunFor(100);  // nothing of the module is left to run
}

TEST_F(ModuleTest, ReloadingStartsFromTheDefaultsAgain) {
    // The first round leaves 60 in the refresh field; if the module's state outlived the unload,
    // the second would read 60 instead of 30.
    for (int round = 0; round < 2; ++round) {
        LoadedModule module(kModule);
        ASSERT_TRUE(module.Ok()) << module.Error();
        HWND panel = OpenUtility(EntryPoints(module));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(ui::Text(panel, IDC_REFRESH_EDIT), "30");
        ui::Type(panel, IDC_REFRESH_EDIT, "60");
        // Unloaded with the panel open.
    }
    // Each round's module is destroyed at the end of its pass, so no reference from the loop
    // remains here.
    EXPECT_FALSE(LoadedModule::IsLoaded(kModule));
}

}  // namespace
}  // namespace ostra::plugin
