// The utility object's lifecycle: construction at load, opening and closing by the host,
// destruction at unload.
#include "plugin/CMAXPlugin.h"
#include "plugin/HostPresence.h"

#include "plugin/PluginEntry.h"

CMAXPlugin::CMAXPlugin() = default;

CMAXPlugin::~CMAXPlugin() {
    // No timer, figure or window procedure of the panel may outlive the module's code.
    if (PanelWindow) {
        UtilityInterface = nullptr;  // the host's panel may be gone while it unloads us
        ClosePanel();
    }
    Client.reset();
}

void CMAXPlugin::BeginEditParams(IHostApp* ip, IUtilityPanel* iu) {
    if (!HostPresent()) {
        // A program without the host: no panel, and nothing of the host is called.
        ReportNoHost();
        return;
    }
    HostInterface = ip;
    UtilityInterface = iu;
    if (!PanelWindow) {
        // The dialog's initialisation stores the window in PanelWindow; a panel that cannot
        // be made leaves it null, and the next opening tries again.
        HWND panel =
            CreateDialogParamA(ModuleInstance, MAKEINTRESOURCEA(IDD_PANEL), GetActiveWindow(),
                               PanelDlgProc, reinterpret_cast<LPARAM>(this));
        if (panel) {
            PanelWindow = panel;
        }
    } else {
        SetActiveWindow(PanelWindow);
    }
    if (UtilityInterface) {
        UtilityInterface->CloseUtility();
    }
}

void CMAXPlugin::EndEditParams(IHostApp* /*ip*/, IUtilityPanel* iu) {
    UtilityInterface = iu;
}
