#include "tools/ostra-host/Session.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"
#include "tools/ostra-host/Commands.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::hostapp {

namespace {

constexpr RECT kHostWindowRect = {0, 0, 1600, 900};

// The top-level windows of this thread (the user-interface thread), the host's among them.
std::vector<HWND> TopLevelWindows(HWND any) {
    // Gathers the handles before anyone acts on them, since destroying windows during the
    // GetWindow walk would break its chain.
    std::vector<HWND> out;
    for (HWND w = GetWindow(any, GW_HWNDFIRST); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
#if defined(_WIN32)
        // The desktop holds other programs' windows too.
        if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) {
            continue;
        }
#endif
        out.push_back(w);
    }
    return out;
}

std::string WindowText(HWND w) {
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::string Hex(unsigned int v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", v);
    return buffer;
}

}  // namespace

Session::Session(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    // The panel's timers run on the real clock, as in the host.
    ostra::standin::UseRealClock(true);
    hostWindow_ = ostra::standin::CreateTopWindow("ostra-host", kHostWindowRect);
}

Session::~Session() {
    // The module goes first, while the host window still exists, because UnloadModule starts its
    // search for the module's windows from that window.
    UnloadModule();
    sim_.reset();
    if (hostWindow_ != nullptr && IsWindow(hostWindow_)) {
        DestroyWindow(hostWindow_);
    }
}

bool Session::LoadModule(const std::string& path, std::string* error) {
    UnloadModule();
    // Stored before the attempt, so the path is known even when loading fails.
    modulePath_ = path;
    if (!module_.Load(path, error)) {
        return false;
    }
#if defined(_WIN32)
    // The module's message boxes are the system's; the host notes each and answers it.
    ostra::standin::RecordMessageBoxesOf(static_cast<HMODULE>(module_.Handle()));
#endif
    return true;
}

void Session::UnloadModule() {
    if (!module_.Loaded()) {
        return;
    }
    // Every other top-level window is the module's, and its procedure lives in the module.
    for (HWND w : TopLevelWindows(hostWindow_)) {
        // Asks IsWindow again because destroying one window also destroys those it owns, which may
        // come later in the list.
        if (w != hostWindow_ && IsWindow(w)) {
            DestroyWindow(w);
        }
    }
    panel_ = nullptr;
    module_.Unload();
    // Shows message boxes that appeared while the windows closed and the module unloaded.
    Poll();
}

void Session::SetSim(std::unique_ptr<ostra::sim::SimServer> sim) {
    // Replacing the pointer destroys the simulator held until now; "sim stop" passes null for that
    // purpose.
    sim_ = std::move(sim);
}

void Session::Print(const JsonObject& object) {
    out_ << object.Text() << '\n';
    // Flushed per object, so a program reading the output gets each result at once.
    out_.flush();
}

void Session::Note(const std::string& text) {
    err_ << "ostra-host: " << text << '\n';
    err_.flush();
}

HWND Session::Panel() {
    // Forgets a closed or hidden panel. If it is shown again later, FindPanel has to run before
    // this returns it.
    if (panel_ != nullptr && (!IsWindow(panel_) || !IsWindowVisible(panel_))) {
        panel_ = nullptr;
    }
    return panel_;
}

void Session::FindPanel() {
    // The newest visible window with the panel's caption: an old panel may linger hidden.
    HWND found = nullptr;
    for (HWND w : TopLevelWindows(hostWindow_)) {
        if (w != hostWindow_ && IsWindowVisible(w) && WindowText(w) == kPanelCaption) {
            found = w;
        }
    }
    // Assigned even when nothing was found, so an earlier panel does not stay behind.
    panel_ = found;
    if (found != nullptr) {
        panels_.insert(found);
    }
}

std::string Session::OwnerName(HWND owner) const {
    if (owner == nullptr) {
        return "none";
    }
    // Looks among all panels found so far, not just the current one, because the owner may have
    // closed before its message box is reported.
    if (panels_.count(owner) != 0) {
        return "panel";
    }
    if (owner == hostWindow_) {
        return "host";
    }
    return "window";
}

void Session::Poll() {
    const std::vector<ostra::standin::MessageBoxRecord> boxes = ostra::standin::MessageBoxes();
    if (boxes.size() < messagesShown_) {  // the window system started afresh
        messagesShown_ = messagesReported_ = 0;
    }
    // Starts after the boxes already shown: with 3 shown and 5 recorded, entries 3 and 4 are
    // printed.
    for (size_t i = messagesShown_; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        err_ << "ostra-host: message box \"" << b.title << "\" (style " << Hex(b.style)
             << ", owner " << OwnerName(b.owner) << "): " << b.text << '\n';
    }
    messagesShown_ = boxes.size();

    ostra::standin::Progress& progress = ostra::standin::TheScene().ProgressDisplay();
    if (progress.StartCount() < progressStartsSeen_) {
        progressStartsSeen_ = 0;
    }
    // A pass that is still active is left for a later call, and its start count stays unseen until
    // then.
    if (progress.StartCount() != progressStartsSeen_ && !progress.Active()) {
        // The pass ran to its end inside the last command; its bar as it was drawn.
        const std::vector<int>& updates = progress.Updates();
        const int last = updates.empty() ? 0 : updates.back();
        constexpr int kWidth = 40;
        std::string bar(static_cast<size_t>(kWidth), '.');
        // Adding 50 before dividing by 100 rounds to the nearest cell: 33% gives 1370 / 100 = 13
        // marks, and 99% already fills all 40. The test against kWidth keeps larger values inside
        // the bar.
        for (int i = 0; i < kWidth && i < (last * kWidth + 50) / 100; ++i) {
            bar[static_cast<size_t>(i)] = '#';
        }
        err_ << "ostra-host: " << progress.Title() << " [" << bar << "] " << last << "%"
             << (cancelArmed_ ? ", cancelled" : ", done") << '\n';
        cancelArmed_ = false;
        progressStartsSeen_ = progress.StartCount();
    }
    err_.flush();
}

bool Session::Execute(const std::vector<std::string>& words, std::string* error) {
    // A line without words counts as success, so blank lines do not stop a script.
    if (words.empty()) {
        return true;
    }
    const Command* command = FindCommand(words[0]);
    if (command == nullptr) {
        *error = "unknown command \"" + words[0] + "\"";
        return false;
    }
    const Args args(words.begin() + 1, words.end());
    const int n = static_cast<int>(args.size());
    // A negative maxArgs means no upper limit, as "sim" uses for its flags.
    if (n < command->minArgs || (command->maxArgs >= 0 && n > command->maxArgs)) {
        *error = std::string("usage: ") + command->name + (command->usage[0] ? " " : "") +
                 command->usage;
        return false;
    }
    const bool ok = command->run(*this, args, error);
    // Runs after a failed command too, since a message box may explain the failure.
    Poll();
    return ok;
}

bool Session::ExecuteLine(const std::string& line, std::string* error) {
    std::vector<std::string> words;
    if (!SplitWords(line, vars_, &words, error)) {
        return false;
    }
    return Execute(words, error);
}

bool Session::RunScript(std::istream& in, const std::string& name) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts every line read, blank ones included, so the number matches the script file.
        ++number;
        std::string error;
        if (!ExecuteLine(line, &error)) {
            err_ << "ostra-host: " << name << ":" << number << ": " << error << '\n';
            err_.flush();
            return false;
        }
    }
    return true;
}

}  // namespace ostra::hostapp
