// The host's side of the utility: opening and closing it, the panel's close box, and unloading
// the module.
//   open   close-utility   close   unload   load
#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

UtilityObj* Utility(Session& session, std::string* error) {
    if (!session.Module().Loaded()) {
        *error = "the module is not loaded";
        return nullptr;
    }
    UtilityObj* utility = session.Module().Utility();
    if (utility == nullptr) {
        *error = "the module's class descriptor gave no utility object";
    }
    return utility;
}

bool Open(Session& session, const Args&, std::string* error) {
    UtilityObj* utility = Utility(session, error);
    if (utility == nullptr) {
        return false;
    }
    // The host's main window is the active one when the user opens a utility.
    SetActiveWindow(session.HostWindow());
    ostra::standin::Scene& scene = ostra::standin::TheScene();
    utility->BeginEditParams(&scene.App(), &scene.UtilityPanel());
    session.FindPanel();
    if (session.Panel() == nullptr) {
        session.Note("the utility opened no panel");
    }
    return true;
}

bool CloseUtility(Session& session, const Args&, std::string* error) {
    UtilityObj* utility = Utility(session, error);
    if (utility == nullptr) {
        return false;
    }
    ostra::standin::Scene& scene = ostra::standin::TheScene();
    utility->EndEditParams(&scene.App(), &scene.UtilityPanel());
    return true;
}

bool ClosePanel(Session& session, const Args&, std::string* error) {
    HWND panel = session.Panel();
    if (panel == nullptr) {
        *error = "the panel is not open";
        return false;
    }
    ostra::standin::Close(panel);
    return true;
}

bool Unload(Session& session, const Args&, std::string* error) {
    if (!session.Module().Loaded()) {
        *error = "the module is not loaded";
        return false;
    }
    session.UnloadModule();
    return true;
}

// Loads the module of the start-up again, after an unload.
bool Load(Session& session, const Args&, std::string* error) {
    if (session.Module().Loaded()) {
        *error = "the module is already loaded";
        return false;
    }
    return session.LoadModule(session.ModulePath(), error);
}

}  // namespace

void AddUtilityCommands(std::vector<Command>& table) {
    table.push_back({"open", "", 0, 0, Open});
    table.push_back({"close-utility", "", 0, 0, CloseUtility});
    table.push_back({"close", "", 0, 0, ClosePanel});
    table.push_back({"unload", "", 0, 0, Unload});
    table.push_back({"load", "", 0, 0, Load});
}

}  // namespace ostra::hostapp
