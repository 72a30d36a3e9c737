// The connect button: a fresh client for every connection, checked step by step, and the
// preview timer once the server has answered and described its data.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "plugin/CMAXPlugin.h"
#include "plugin/PanelTexts.h"
#include "plugin/Recording.h"

using namespace ostra::plugin;

namespace {

constexpr int kFieldSize = 128;

// A port field read as a decimal number; 0 (the client's default) when it does not start with
// one. Numbers beyond int are cut to its range rather than wrapping.
int ParsePort(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) {
        return 0;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

int CMAXPlugin::ToggleConnection() {
    PruneFigures();
    if (Client) {
        Client->Uninitialize();
        Client.reset();
    }
    KillTimer(PanelWindow, kPreviewTimerId);
    if (!ConnectButtonDown()) {
        return 0;
    }

    const bool multicast = IsDlgButtonChecked(PanelWindow, IDC_MULTICAST) == BST_CHECKED;
    Client = std::make_unique<PalluxClient>(multicast ? 0 : 1);
    Client->SetVerbosityLevel(0);
    Client->SetDataCallback(DataCallback, nullptr);
    // Halden streams metres, Ostra millimetres: the rotation sense's residuals in millimetres.
    Client->SetLengthUnit(ServerType != ServerOstra ? 1000.0 : 1.0);

    char fields[kEditCount][kFieldSize];
    for (int i = 0; i < kEditCount; ++i) {
        std::memset(fields[i], 0, kFieldSize);
        if (Edits[i]) {
            Edits[i]->GetText(fields[i], kFieldSize);
        }
        fields[i][kFieldSize - 1] = '\0';
    }
    const int commandPort = ParsePort(fields[kEditCommandPort]);
    const int dataPort = ParsePort(fields[kEditDataPort]);
    if (multicast) {
        Client->SetMulticastAddress(fields[kEditMulticast]);
    }

    if (Client->Initialize(fields[kEditLocal], fields[kEditServer], commandPort, dataPort) != 0) {
        MessageBoxA(PanelWindow, kUnableToConnect, kErrorTitle, MB_OK | MB_ICONERROR);
        return 0;
    }

    sServerDescription server;
    std::memset(&server, 0, sizeof server);
    Client->GetServerDescription(&server);
    if (!server.connected) {
        MessageBoxA(PanelWindow, kHostNotPresent, kErrorTitle, MB_OK | MB_ICONERROR);
        return 0;
    }

    sDataDescriptions* descriptions = nullptr;
    Client->GetDataDescriptions(&descriptions);
    if (!descriptions) {
        MessageBoxA(PanelWindow, kNoMarkerSet, kErrorTitle, MB_OK | MB_ICONERROR);
        return 0;
    }
    // A take's rotation sense is measured against the same skeletons as the stream's.
    Recording.SetDescriptions(*descriptions);

    if (RefreshRate == 0) {
        RefreshRate = 30;
    }
    SetTimer(PanelWindow, kPreviewTimerId, static_cast<UINT>(1000 / RefreshRate), nullptr);

    if (ServerType != ServerOstra) {
        MessageBoxA(PanelWindow, kConnectedToHalden, kHaldenTitle, MB_OK);
    } else {
        MessageBoxA(PanelWindow, kConnectedToOstra, kOstraTitle, MB_OK);
    }
    return 1;
}
