// What a script reads back from the scene.
//   keys NAME   key-counts   pose NAME [T]   render FILE.png [T]   snapshot FILE.png
#include <algorithm>
#include <functional>

#include "host/standin/Scene.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Render.h"
#include "tools/ostra-host/SceneAccess.h"
#include "tools/ostra-host/Session.h"
#include "tools/ostra-host/Snapshot.h"

namespace ostra::hostapp {

namespace {

// Writes the scene's current time to t first, so an argument that is left out simply keeps it.
// With at = 1, "pose Box" has one argument and takes the current time, while "pose Box 4800" goes
// through ParseTicks and can fail.
bool TimeOrNow(const Args& args, size_t at, TimeTicks* t, std::string* error) {
    *t = ostra::standin::TheScene().Time();
    return args.size() <= at || ParseTicks(args[at], t, error);
}

bool Keys(Session& session, const Args& args, std::string* error) {
    ostra::standin::Node* node = NodeNamed(args[0], error);
    if (node == nullptr) {
        return false;
    }
    // A node without keys prints nothing and the command still succeeds.
    for (const ostra::standin::KeyEntry& k : node->Keys()) {
        session.Print(JsonObject()
                          .String("node", node->Name())
                          .String("track", k.track)
                          .Int("time", k.time)
                          .Numbers("value", k.value, k.valueCount));
    }
    return true;
}

// Every node in the scene that has keys, depth first: how many, and where they start and end.
bool KeyCounts(Session& session, const Args&, std::string*) {
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(ostra::standin::Node*)> visit = [&](ostra::standin::Node* n) {
        const std::vector<ostra::standin::KeyEntry> keys = n->Keys();
        if (!keys.empty()) {
            // Takes the smallest and largest time, not the first and last entry, so the result
            // does not depend on the order of the keys: times 320, 0, 160 give first 0 and last
            // 320.
            TimeTicks first = keys.front().time, last = keys.front().time;
            for (const auto& k : keys) {
                first = std::min(first, k.time);
                last = std::max(last, k.time);
            }
            session.Print(JsonObject()
                              .String("node", n->Name())
                              .Int("keys", static_cast<int64_t>(keys.size()))
                              .Int("first", first)
                              .Int("last", last));
        }
        // Runs for nodes without keys too, since their children may have some.
        for (int i = 0; i < n->NumberOfChildren(); ++i) {
            visit(n->Child(i));
        }
    };
    visit(ostra::standin::TheScene().Root());
    return true;
}

bool Pose(Session& session, const Args& args, std::string* error) {
    ostra::standin::Node* node = NodeNamed(args[0], error);
    TimeTicks t = 0;
    // An unknown node ends the test before the time is parsed, so its error message is the one
    // kept.
    if (node == nullptr || !TimeOrNow(args, 1, &t, error)) {
        return false;
    }
    const Point3 p = node->WorldPosition(t);
    const Quat q = node->WorldRotation(t);
    const float position[] = {p.x, p.y, p.z};
    const float rotation[] = {q.x, q.y, q.z, q.w};
    session.Print(JsonObject()
                      .String("node", node->Name())
                      .Int("time", t)
                      .Numbers("position", position, 3)
                      .Numbers("rotation", rotation, 4));
    return true;
}

bool RenderCommand(Session& session, const Args& args, std::string* error) {
    TimeTicks t = 0;
    // The result line below is printed only once the render has succeeded, and it gives the time
    // used even when the script named none.
    if (!TimeOrNow(args, 1, &t, error) || !RenderScene(args[0], t, error)) {
        return false;
    }
    session.Print(JsonObject().String("render", args[0]).Int("time", t));
    return true;
}

// A picture of the panel as it stands.
bool SnapshotCommand(Session& session, const Args& args, std::string* error) {
    HWND panel = session.Panel();
    // Session::Panel answers null for a hidden panel as well as for a destroyed one.
    if (panel == nullptr) {
        *error = "the panel is not open";
        return false;
    }
    if (!SnapshotWindow(panel, args[0], error)) {
        return false;
    }
    session.Print(JsonObject().String("snapshot", args[0]));
    return true;
}

}  // namespace

// The two numbers are the least and the most arguments. Session::Execute checks them before the
// call, which is why the handlers read args[0] without a test of their own.
void AddResultCommands(std::vector<Command>& table) {
    table.push_back({"keys", "NAME", 1, 1, Keys});
    table.push_back({"key-counts", "", 0, 0, KeyCounts});
    table.push_back({"pose", "NAME [T]", 1, 2, Pose});
    table.push_back({"render", "FILE.png [T]", 1, 2, RenderCommand});
    table.push_back({"snapshot", "FILE.png", 1, 1, SnapshotCommand});
}

}  // namespace ostra::hostapp
