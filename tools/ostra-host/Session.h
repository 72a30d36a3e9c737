// Session: one run of the stand-in host. It holds the loaded module, the host's main window,
// the panel once the utility has opened it, the script's variables and the simulator that a
// script started, and it carries out commands (Commands.h) one by one.
//
// Standard output gets the results, one JSON object per line; standard error gets what a
// person at the host would see happen: message boxes as they appear, the key pass's progress
// bar, and notes about commands that did nothing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/WinTypes.h"
#include "tools/ostra-host/Json.h"
#include "tools/ostra-host/PluginModule.h"
#include "tools/ostra-host/Words.h"

namespace ostra::sim {
class SimServer;
}
namespace ostra::standin {
class Node;
}

namespace ostra::hostapp {

// The panel's caption, as its dialog template gives it.
constexpr const char* kPanelCaption = "Corvida Motion Capture";

class Session {
public:
    Session(std::ostream& out, std::ostream& err);
    // Closes what the module left open, unloads it and stops the simulator.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads the module; the path is kept for loading it again.
    bool LoadModule(const std::string& path, std::string* error);
    const std::string& ModulePath() const { return modulePath_; }
    // Destroys the module's windows first: their procedures go with it.
    void UnloadModule();
    PluginModule& Module() { return module_; }

    // Runs a script; `name` labels errors ("FILE:LINE: ..."). Stops at the first failing line,
    // which it reports on standard error, and answers false then.
    bool RunScript(std::istream& in, const std::string& name);
    // One command line, already split. False with `error` set when it failed.
    bool Execute(const std::vector<std::string>& words, std::string* error);
    // One line of script text.
    bool ExecuteLine(const std::string& line, std::string* error);

    // ---- For the commands ----
    std::ostream& Out() { return out_; }
    void Print(const JsonObject& object);
    void Note(const std::string& text);
    Variables& Vars() { return vars_; }

    HWND HostWindow() const { return hostWindow_; }
    // The panel on screen, or null.
    HWND Panel();
    // Looks for the panel after the utility was opened.
    void FindPanel();
    // How a message box's owner is named: "panel", "host", "none" or "window".
    std::string OwnerName(HWND owner) const;

    // Shows on standard error the message boxes and key passes since the last look.
    void Poll();
    // The message boxes not yet given by the messages command.
    size_t TakeMessagesFrom() const { return messagesReported_; }
    void MarkMessagesReported(size_t count) { messagesReported_ = count; }
    void ArmProgressCancel() { cancelArmed_ = true; }

    ostra::sim::SimServer* Sim() { return sim_.get(); }
    void SetSim(std::unique_ptr<ostra::sim::SimServer> sim);

private:
    std::ostream& out_;
    std::ostream& err_;
    PluginModule module_;
    std::string modulePath_;
    HWND hostWindow_ = nullptr;
    HWND panel_ = nullptr;
    std::set<HWND> panels_;  // every panel seen, for naming message-box owners
    Variables vars_;
    std::unique_ptr<ostra::sim::SimServer> sim_;
    size_t messagesShown_ = 0;
    size_t messagesReported_ = 0;
    int progressStartsSeen_ = 0;
    bool cancelArmed_ = false;
};

}  // namespace ostra::hostapp
