/*
 * Plays a fixed session through the same script commands a user could write, then checks the panel
 * and the scene for results that the commands do not report. Steps runs the commands and remembers
 * the first failure, after which further steps do nothing; RunDemo therefore tests for failure
 * just at the points where it needs earlier results. The order matters: the server supplies the
 * connection values, the nodes are attached before recording, and the pictures are drawn at the
 * times of the recorded keys.
 */
#include "tools/ostra-host/Demo.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "plugin/PanelResource.h"
#include "tools/ostra-host/Render.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

// Once failed_ is set it stays set, so a run of calls needs no check after each one, and the note
// about a failed command names the one that broke the sequence.
class Steps {
public:
    explicit Steps(Session& session) : session_(session) {}

    // Runs one command; the first failure ends the demo.
    bool operator()(std::vector<std::string> words) {
        if (failed_) {
            return false;
        }
        std::string error;
        if (!session_.Execute(words, &error)) {
            std::string line;
            // Joins the words with single blanks and no quotes, so an argument that contains
            // blanks looks like several in the note.
            for (const std::string& w : words) {
                line += (line.empty() ? "" : " ") + w;
            }
            session_.Note("demo: \"" + line + "\" failed: " + error);
            failed_ = true;
        }
        return !failed_;
    }
    bool Failed() const { return failed_; }
    void Fail(const std::string& why) {
        session_.Note("demo: " + why);
        failed_ = true;
    }

private:
    Session& session_;
    bool failed_ = false;
};

// The commands take words, and ParseControlId accepts a control's number as well as its name.
std::string Id(int id) {
    return std::to_string(id);
}

// The last message box shown, or "".
std::string LastMessage() {
    const auto boxes = ostra::standin::MessageBoxes();
    return boxes.empty() ? std::string() : boxes.back().text;
}

}  // namespace

bool RunDemo(Session& session, const DemoOptions& options) {
    Steps run(session);
    std::error_code ec;
    // A folder that already exists is not an error; ec is set when the path cannot be made.
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        run.Fail("cannot make the folder " + options.outDir + ": " + ec.message());
        return false;
    }
    const std::string out = options.outDir + "/";
    // A reference, so the SIM_ values read further down are those in place after "sim" has run.
    Variables& vars = session.Vars();

    session.Note("demo: starting a simulated Halden server on 127.0.0.1");
    run({"sim"});
    run({"biped", "Dancer"});
    run({"node", "Prop", "60", "-30", "75"});
    run({"open"});
    if (run.Failed()) {
        return false;
    }
    run({"type", Id(IDC_LOCAL_ADDRESS), "127.0.0.1"});
    run({"type", Id(IDC_SERVER_ADDRESS), vars["SIM_ADDRESS"]});
    run({"type", Id(IDC_COMMAND_PORT), vars["SIM_COMMAND_PORT"]});
    run({"type", Id(IDC_DATA_PORT), vars["SIM_DATA_PORT"]});
    run({"type", Id(IDC_MULTICAST_ADDRESS), vars["SIM_MULTICAST"]});
    run({"click", Id(IDC_CONNECT)});
    run({"messages"});
    // rfind with position 0 tests for a prefix, so the text must begin with exactly these words.
    // Testing Failed first keeps a second note from following the one already given.
    if (!run.Failed() && LastMessage().rfind("Successfully connected", 0) != 0) {
        run.Fail("the panel did not connect: " + LastMessage());
    }

    // Biped 1 by its hand: the panel finds the Biped's root through the parents.
    run({"select", "Dancer L Hand"});
    run({"click", Id(IDC_SELECT)});
    // Rigid Body 1 follows the stream's first rigid body, which comes after the skeleton's
    // 21 segments.
    run({"choose", Id(IDC_SLOT), "Rigid Body 1"});
    run({"select", "Prop"});
    run({"click", Id(IDC_SELECT)});
    // The index counts from 0: the segments take 0 to 20, which puts the first rigid body at 21.
    run({"spin", Id(IDC_ROOT_INDEX_SPIN), "21"});
    run({"select", "none"});
    run({"messages"});
    run({"snapshot", out + "panel.png"});
    if (run.Failed()) {
        return false;
    }

    session.Note("demo: previewing for " + std::to_string(options.previewMs) + " ms");
    run({"wait", std::to_string(options.previewMs)});
    const bool pictures = CanRender();
    if (!pictures) {
        session.Note("demo: this build draws no pictures of the scene; the panel's is in " + out +
                     "panel.png");
    }
    if (pictures) {
        run({"render", out + "preview.png"});
    }

    session.Note("demo: recording " + std::to_string(options.recordFrames) + " frames");
    run({"spin", Id(IDC_FRAMES_SPIN), std::to_string(options.recordFrames)});
    run({"click", Id(IDC_RECORD)});
    // The stream gives 100 frames a second; the recording ends itself when it is full.
    const int budgetMs = options.recordFrames * 10 + 15000;
    // Ends early when the record button is no longer checked. With the default 300 frames the
    // limit is 300 * 10 + 15000 = 18000 ms.
    run({"wait", std::to_string(budgetMs), "until", Id(IDC_RECORD), "unchecked"});
    // A button still checked after the wait means that time ran out first; the click then ends the
    // recording with the frames it has.
    if (!run.Failed() && ostra::standin::Checked(session.Panel(), IDC_RECORD)) {
        session.Note("demo: the recording did not fill in time; stopping it");
        run({"click", Id(IDC_RECORD)});
    }
    // The key pass leaves the panel paused, so the live stream keeps off the take.
    if (!run.Failed()) {
        if (ostra::standin::Checked(session.Panel(), IDC_PAUSE)) {
            session.Note("demo: keys set; the panel paused, so the stream leaves the take alone");
        } else {
            run.Fail("the panel did not pause after setting the keys");
        }
    }
    run({"click", Id(IDC_CONNECT)});  // disconnect
    run({"messages"});
    run({"key-counts"});
    run({"range"});
    if (run.Failed()) {
        return false;
    }

    // Pictures at key times spread over the recording.
    ostra::standin::Node* dancer = ostra::standin::TheScene().FindNode("Dancer");
    // A missing Dancer gives an empty list, so it ends in the same failure as a Dancer without
    // keys.
    const std::vector<ostra::standin::KeyEntry> keys =
        dancer ? dancer->Keys("position") : std::vector<ostra::standin::KeyEntry>();
    if (keys.empty()) {
        run.Fail("the recording set no keys on Dancer");
        return false;
    }
    // Limited to the number of keys, so no key is drawn twice, and zero when the build cannot
    // render.
    const int count = pictures ? std::min<int>(options.pictures, static_cast<int>(keys.size())) : 0;
    for (int i = 0; i < count; ++i) {
        // Spreads the pictures evenly from the first key to the last: 301 keys and 4 pictures give
        // indexes 0, 100, 200 and 300. A single picture takes the first key, which also avoids
        // dividing by zero.
        const size_t k = count == 1 ? 0 : i * (keys.size() - 1) / (count - 1);
        const std::string t = std::to_string(keys[k].time);
        run({"render", out + "key-" + t + ".png", t});
    }
    // The panel is closed before the server stops, and "messages" between them reports boxes
    // raised by the closing.
    run({"close"});
    run({"messages"});
    run({"sim", "stop"});
    if (!run.Failed()) {
        session.Note("demo: done; pictures in " + options.outDir);
    }
    return !run.Failed();
}

}  // namespace ostra::hostapp
