// The control panel's dialog: its initialisation, the dispatch of its messages and closing it.
// The actions behind the buttons live with the connection, the preview and the recording.
#include <cstdio>

#include "plugin/CMAXPlugin.h"
#include "plugin/Recording.h"
#include "plugin/SharedState.h"

using namespace ostra::plugin;

namespace {

constexpr const char* kSlotNames[2] = {"Biped %d", "Rigid Body %d"};

}  // namespace

INT_PTR CALLBACK PanelDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMAXPlugin& plugin = ThePlugin;
    if (message == WM_INITDIALOG) {
        plugin.InitPanel(window);
        return 0;
    }
    // Whatever still reaches a panel that has been closed (a timer or a posted message on its
    // way) finds nothing to act on.
    if (window != plugin.PanelWindow) {
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            plugin.OnCommand(LOWORD(wParam), HIWORD(wParam));
            break;
        case WM_SPINNER_CHANGE:
            if (plugin.bPanelReady) {
                plugin.OnSpinnerChange(LOWORD(wParam));
            }
            break;
        case WM_TIMER:
            plugin.OnPreviewTimer();
            break;
        case WM_RECORDED_FRAMES:
            plugin.OnRecordedFrames(lParam);
            break;
        case WM_RECORDING_FULL:
            plugin.OnRecordingFull();
            break;
        default:
            break;
    }
    return 0;
}

void CMAXPlugin::InitPanel(HWND panel) {
    PanelWindow = panel;

    for (int i = 0; i < kEditCount; ++i) {
        Edits[i] = GetICustEdit(GetDlgItem(panel, kEdits[i].edit));
        if (Edits[i]) {
            Edits[i]->SetText(kEdits[i].text);
        }
    }

    // The panel opens on Halden, and so does the state behind it: what the radios show is
    // what connecting, recording and retargeting use.
    CheckDlgButton(panel, IDC_MULTICAST, BST_CHECKED);
    CheckDlgButton(panel, IDC_HALDEN, BST_CHECKED);
    SetDlgItemTextA(panel, IDC_CONNECT, kConnectToHalden);
    ServerType = ServerHalden;

    const int values[kSpinnerCount] = {RefreshRate, RootIndex, OffsetX,        OffsetY,    OffsetZ,
                                       ScaleXY,     ScaleZ,    FramesToRecord, KeyInterval};
    for (int i = 0; i < kSpinnerCount; ++i) {
        const SpinnerRow& row = kSpinners[i];
        Spinners[i] = GetISpinner(GetDlgItem(panel, row.spinner));
        if (Spinners[i]) {
            Spinners[i]->SetLimits(row.low, row.high, FALSE);
            Spinners[i]->SetValue(values[i], FALSE);
            Spinners[i]->LinkToEdit(GetDlgItem(panel, row.edit), SPINNER_INT_FIELD);
        }
    }

    char entry[32];
    for (int kind = 0; kind < 2; ++kind) {
        for (int i = 1; i <= kFigureSlots; ++i) {
            std::snprintf(entry, sizeof entry, kSlotNames[kind], i);
            SendDlgItemMessageA(panel, IDC_SLOT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
    }
    SendDlgItemMessageA(panel, IDC_SLOT, CB_SETCURSEL, 0, 0);

    CheckDlgButton(panel, IDC_NO_TOES,
                   SkeletonType == SkeletonNoToes ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(panel, IDC_WITH_TOES,
                   SkeletonType == SkeletonWithToes ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(panel, IDC_RIGID_BODY,
                   SkeletonType == SkeletonRigidBody ? BST_CHECKED : BST_UNCHECKED);
    // Pause is a module value that outlives the panel: the button shows it.
    CheckDlgButton(panel, IDC_PAUSE, bPaused ? BST_CHECKED : BST_UNCHECKED);

    for (int i = 0; i < kEditCount; ++i) {
        if (Edits[i] && kEdits[i].tooltip) {
            Edits[i]->SetTooltip(true, kEdits[i].tooltip);
        }
    }
    for (int i = 0; i < kSpinnerCount; ++i) {
        if (Spinners[i]) {
            Spinners[i]->SetTooltip(true, kSpinners[i].tooltip);
        }
    }

    CenterWindow(panel, GetParent(panel));
    bPanelReady = 1;
}

void CMAXPlugin::OnCommand(int id, int code) {
    if (code == BN_CLICKED) {
        switch (id) {
            case IDCANCEL:
                ClosePanel();
                return;
            case IDC_RESET:
                ResetFigures();
                break;
            case IDC_SELECT:
                if (CurrentSlot() >= kFigureSlots) {
                    SelectRigidBody();
                } else {
                    SelectBiped();
                }
                break;
            case IDC_CONNECT:
                ToggleConnection();
                break;
            case IDC_NO_TOES:
                SetSkeletonType(SkeletonNoToes);
                break;
            case IDC_WITH_TOES:
                SetSkeletonType(SkeletonWithToes);
                break;
            case IDC_RIGID_BODY:
                SetSkeletonType(SkeletonRigidBody);
                break;
            case IDC_PAUSE:
                SetPaused(IsDlgButtonChecked(PanelWindow, IDC_PAUSE) == BST_CHECKED ? 1 : 0);
                break;
            case IDC_RECORD:
                OnRecordButton(IsDlgButtonChecked(PanelWindow, IDC_RECORD) == BST_CHECKED);
                break;
            case IDC_HALDEN:
                SetDlgItemTextA(PanelWindow, IDC_CONNECT, kConnectToHalden);
                ServerType = ServerHalden;
                break;
            case IDC_OSTRA:
                SetDlgItemTextA(PanelWindow, IDC_CONNECT, kConnectToOstra);
                ServerType = ServerOstra;
                break;
            default:
                break;
        }
    }
    if (id == IDC_SLOT && code == CBN_SELCHANGE) {
        SelectSlot(CurrentSlot());
    }
    if (bPanelReady && code == EN_CHANGE) {
        OnEditChange(id);
    }
}

namespace {

// Applies a spinner's value, or the number typed in its field, to what it stands for.
void ApplySpinnerValue(CMAXPlugin& plugin, int row, int v) {
    switch (row) {
        case kSpinRefresh:
            plugin.SetRefreshRate(v);
            break;
        case kSpinRootIndex:
            plugin.SetRootIndex(v);
            break;
        case kSpinOffsetX:
            plugin.SetOffset(1, v);
            break;
        case kSpinOffsetY:
            plugin.SetOffset(2, v);
            break;
        case kSpinOffsetZ:
            plugin.SetOffset(3, v);
            break;
        case kSpinScaleXY:
            plugin.SetScaleXY(v);
            break;
        case kSpinScaleZ:
            plugin.SetScaleZ(v);
            break;
        case kSpinFrames:
            plugin.FramesToRecord = v;
            break;
        case kSpinKey:
            KeyInterval = v;
            break;
        default:
            break;
    }
}

}  // namespace

void CMAXPlugin::OnSpinnerChange(int id) {
    const int row = SpinnerRowOf(id);
    if (row < 0 || kSpinners[row].spinner != id || !Spinners[row]) {
        return;
    }
    ApplySpinnerValue(*this, row, Spinners[row]->GetInt());
}

void CMAXPlugin::OnEditChange(int id) {
    const int row = SpinnerRowOf(id);
    if (row < 0 || kSpinners[row].edit != id) {
        return;
    }
    ICustEdit* edit = GetICustEdit(GetDlgItem(PanelWindow, id));
    if (!edit) {
        return;
    }
    BOOL valid = FALSE;
    const int v = edit->GetInt(&valid);
    ReleaseICustEdit(edit);
    // A field being cleared or half typed holds no number yet; nothing is applied then.
    if (valid) {
        ApplySpinnerValue(*this, row, v);
    }
}

int CMAXPlugin::CurrentSlot() const {
    if (!PanelWindow) {
        return -1;
    }
    const LRESULT selection = SendDlgItemMessageA(PanelWindow, IDC_SLOT, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

bool CMAXPlugin::ConnectButtonDown() const {
    return PanelWindow && IsDlgButtonChecked(PanelWindow, IDC_CONNECT) == BST_CHECKED;
}

void CMAXPlugin::ReleaseControls() {
    for (ICustEdit*& edit : Edits) {
        if (edit) {
            ReleaseICustEdit(edit);
            edit = nullptr;
        }
    }
    for (ISpinnerControl*& spinner : Spinners) {
        if (spinner) {
            ReleaseISpinner(spinner);
            spinner = nullptr;
        }
    }
}

void CMAXPlugin::DeleteFigures() {
    for (std::unique_ptr<CSkeleton>& skeleton : Skeletons) {
        skeleton.reset();
    }
    for (std::unique_ptr<CRigidBody>& body : RigidBodies) {
        body.reset();
    }
}

void CMAXPlugin::ClosePanel() {
    HWND panel = PanelWindow;
    // Nothing reacts to the controls while they go.
    bPanelReady = 0;
    if (Client) {
        Client->Uninitialize();
    }
    // No more frames can come: a recording in progress ends without keys, since its figures go.
    Recording.Stop();
    Recording.Free();
    DeleteFigures();
    ReleaseControls();
    if (panel) {
        KillTimer(panel, kPreviewTimerId);
        // A modeless dialog is destroyed, not ended: an ended one would stay, hidden, with its
        // timer still running.
        DestroyWindow(panel);
    }
    if (UtilityInterface) {
        UtilityInterface->CloseUtility();
    }
    PanelWindow = nullptr;
}
