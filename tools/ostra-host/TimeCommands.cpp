// Letting real time pass with the message loop running, and playing the user who cancels the
// progress display.
//   wait MS [until ID checked|unchecked|enabled|disabled]   cancel-next-progress
#include <algorithm>
#include <cstdint>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

// Message boxes and the progress bar are shown this often while waiting.
constexpr int64_t kSliceMs = 20;

struct Condition {
    int id = 0;
    std::string state;  // "" when the wait has none
};

// With no panel no condition holds, not even "unchecked" or "disabled", so a wait goes on if the
// panel closes meanwhile. Comparing the two booleans serves both states of a pair: "unchecked"
// holds when Checked gives false. Wait has already turned away any other state.
bool Holds(Session& session, const Condition& c) {
    HWND panel = session.Panel();
    if (panel == nullptr) {
        return false;
    }
    if (c.state == "checked" || c.state == "unchecked") {
        return ostra::standin::Checked(panel, c.id) == (c.state == "checked");
    }
    return ostra::standin::Enabled(panel, c.id) == (c.state == "enabled");
}

// Running out of time is no failure: the command notes that the condition was not met and still
// returns true. False is kept for arguments that make no sense and for a control that can't be
// found at the start.
bool Wait(Session& session, const Args& args, std::string* error) {
    long long ms = 0;
    if (!ParseInt(args[0], "a wait in milliseconds", 0, 24LL * 3600 * 1000, &ms, error)) {
        return false;
    }
    Condition until;
    if (args.size() > 1) {
        int id = 0;
        // Two or three arguments are an unfinished condition. The usage text is filled in only if
        // nothing has set a more exact error.
        if (args.size() != 4 || args[1] != "until" || !ParseControlId(args[2], &id, error)) {
            if (error->empty()) {
                *error = "usage: wait MS [until ID checked|unchecked|enabled|disabled]";
            }
            return false;
        }
        until.id = id;
        until.state = args[3];
        if (until.state != "checked" && until.state != "unchecked" && until.state != "enabled" &&
            until.state != "disabled") {
            *error = "a wait can be until checked, unchecked, enabled or disabled, not \"" +
                     until.state + "\"";
            return false;
        }
        if (session.Panel() == nullptr || GetDlgItem(session.Panel(), until.id) == nullptr) {
            *error =
                session.Panel() == nullptr ? "the panel is not open" : "unknown control " + args[2];
            return false;
        }
    }
    const int64_t end = ostra::standin::Now() + ms;
    for (int64_t now = ostra::standin::Now(); now < end; now = ostra::standin::Now()) {
        // Tested before each slice, so a condition that holds already ends the wait without
        // running the loop.
        if (!until.state.empty() && Holds(session, until)) {
            return true;
        }
        // The last slice is cut to what remains: with a clock that moves just as asked, a wait of
        // 50 runs 20, 20 and 10.
        ostra::standin::RunFor(std::min(kSliceMs, end - now));
        session.Poll();
    }
    // Tested once more because the last slice may have met the condition, and because a wait of 0
    // never enters the loop.
    if (!until.state.empty() && !Holds(session, until)) {
        session.Note("waited " + args[0] + " ms; control " + args[2] + " is still not " +
                     until.state);
    }
    return true;
}

bool CancelNextProgress(Session& session, const Args&, std::string*) {
    ostra::standin::TheScene().ProgressDisplay().Cancel();
    session.ArmProgressCancel();
    return true;
}

}  // namespace

void AddTimeCommands(std::vector<Command>& table) {
    // Wait reads its first argument unchecked, so the least count here must stay 1.
    table.push_back({"wait", "MS [until ID checked|unchecked|enabled|disabled]", 1, 4, Wait});
    table.push_back({"cancel-next-progress", "", 0, 0, CancelNextProgress});
}

}  // namespace ostra::hostapp
