// Scene commands: building the scene a script works in, and the time slider and range.
//   biped NAME [notoes]   node NAME [X Y Z]   select NAME|none   delete NAME
//   time [TICKS]          range [START END]
#include "host/standin/Scene.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/SceneAccess.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

ostra::standin::Scene& TheScene() {
    return ostra::standin::TheScene();
}

// Run before a node is created, because later commands find nodes by name alone and a second node
// of the same name would be ambiguous.
bool NameIsFree(const std::string& name, std::string* error) {
    if (name.empty()) {
        *error = "a node needs a name";
        return false;
    }
    if (TheScene().FindNode(name) != nullptr) {
        *error = "a node named \"" + name + "\" is already in the scene";
        return false;
    }
    return true;
}

bool Biped(Session&, const Args& args, std::string* error) {
    ostra::standin::BipedOptions options;
    // The command table lets through one or two arguments, so a size of 2 means there is a second
    // word, and only the exact word "notoes" is accepted.
    if (args.size() == 2) {
        if (args[1] != "notoes") {
            *error = "biped takes \"notoes\" or nothing after the name, not \"" + args[1] + "\"";
            return false;
        }
        options.withToes = false;
    }
    // The last check before the scene changes: a refused command leaves nothing behind.
    if (!NameIsFree(args[0], error)) {
        return false;
    }
    TheScene().CreateBiped(args[0], options);
    return true;
}

bool PlainNode(Session&, const Args& args, std::string* error) {
    // The table allows one to four arguments; two or three would be an incomplete position and are
    // turned away here.
    if (args.size() != 1 && args.size() != 4) {
        *error = "usage: node NAME [X Y Z]";
        return false;
    }
    // Stays at the origin when only a name is given. Otherwise args[1] to args[3] fill p[0] to
    // p[2], and a bad coordinate fails before the node exists.
    double p[3] = {0, 0, 0};
    for (size_t i = 1; i < args.size(); ++i) {
        if (!ParseNumber(args[i], "a coordinate", &p[i - 1], error)) {
            return false;
        }
    }
    if (!NameIsFree(args[0], error)) {
        return false;
    }
    ostra::standin::Node* node = TheScene().CreateNode(args[0]);
    Matrix3 tm;  // no rotation, unit scale
    tm.SetTranslate(
        Point3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
    // The transform is set at the current slider time, so an earlier "time" command decides where
    // it applies.
    node->SetNodeTransform(TheScene().Time(), tm);
    return true;
}

bool Select(Session&, const Args& args, std::string* error) {
    // Tested before any lookup, so the word "none" means an empty selection even if a node has
    // that name.
    if (args[0] == "none") {
        TheScene().ClearSelection();
        return true;
    }
    ostra::standin::Node* node = NodeNamed(args[0], error);
    if (node == nullptr) {
        return false;
    }
    // Cleared only after the name was found, so a mistyped name keeps the old selection. Clearing
    // first makes the node the whole selection, not an addition to it.
    TheScene().ClearSelection();
    node->Select(true);
    return true;
}

bool Delete(Session&, const Args& args, std::string* error) {
    ostra::standin::Node* node = NodeNamed(args[0], error);
    if (node == nullptr) {
        return false;
    }
    TheScene().DeleteNode(node);
    return true;
}

bool Time(Session& session, const Args& args, std::string* error) {
    // With an argument the command sets the time and prints nothing; without one it prints the
    // time.
    if (!args.empty()) {
        int t = 0;
        if (!ParseTicks(args[0], &t, error)) {
            return false;
        }
        TheScene().SetTime(t);
        return true;
    }
    session.Print(JsonObject().Int("time", TheScene().Time()));
    return true;
}

bool Range(Session& session, const Args& args, std::string* error) {
    // The table can only state a least and a most, 0 and 2, so the single argument between them is
    // refused here.
    if (args.size() == 1) {
        *error = "usage: range [START END]";
        return false;
    }
    if (args.size() == 2) {
        // Both ends are read into a local range, and the scene gets it only when both parse and
        // are in order. A range that starts and ends on the same tick is accepted.
        TimeRange r{};
        if (!ParseTicks(args[0], &r.start, error) || !ParseTicks(args[1], &r.end, error)) {
            return false;
        }
        if (r.end < r.start) {
            *error = "the range ends before it starts";
            return false;
        }
        TheScene().SetAnimationRange(r);
        return true;
    }
    const TimeRange r = TheScene().AnimationRange();
    session.Print(JsonObject().Int("start", r.start).Int("end", r.end));
    return true;
}

}  // namespace

void AddSceneCommands(std::vector<Command>& table) {
    table.push_back({"biped", "NAME [notoes]", 1, 2, Biped});
    table.push_back({"node", "NAME [X Y Z]", 1, 4, PlainNode});
    table.push_back({"select", "NAME|none", 1, 1, Select});
    table.push_back({"delete", "NAME", 1, 1, Delete});
    table.push_back({"time", "[TICKS]", 0, 1, Time});
    table.push_back({"range", "[START END]", 0, 2, Range});
}

}  // namespace ostra::hostapp
