// The control panel's control ids, timer and window messages (dialog template 101).
#pragma once

// The dialog template of the panel.
constexpr int IDD_PANEL = 101;

// "Connect"
constexpr int IDC_LOCAL_ADDRESS = 1050;
constexpr int IDC_SERVER_ADDRESS = 1051;
constexpr int IDC_COMMAND_PORT = 1055;
constexpr int IDC_DATA_PORT = 1057;
constexpr int IDC_MULTICAST = 1058;
constexpr int IDC_UNICAST = 1059;
constexpr int IDC_MULTICAST_ADDRESS = 1060;
constexpr int IDC_HALDEN = 1061;
constexpr int IDC_OSTRA = 1062;
constexpr int IDC_CONNECT = 1016;

// "Preview"
constexpr int IDC_REFRESH_EDIT = 1007;
constexpr int IDC_REFRESH_SPIN = 1008;
constexpr int IDC_PAUSE = 1047;
constexpr int IDC_RESET = 1010;

// "Biped / Rigid Body"
constexpr int IDC_SLOT = 1011;
constexpr int IDC_SELECT = 1012;
constexpr int IDC_ROOT_INDEX_EDIT = 1013;
constexpr int IDC_ROOT_INDEX_SPIN = 1014;

// "Halden/Ostra Skeleton Type"
constexpr int IDC_NO_TOES = 1037;
constexpr int IDC_WITH_TOES = 1038;
constexpr int IDC_RIGID_BODY = 1056;

// "Offset" and "Translation(%)"
constexpr int IDC_OFFSET_X_EDIT = 1043;
constexpr int IDC_OFFSET_X_SPIN = 1044;
constexpr int IDC_OFFSET_Y_EDIT = 1045;
constexpr int IDC_OFFSET_Y_SPIN = 1046;
constexpr int IDC_OFFSET_Z_EDIT = 1015;
constexpr int IDC_OFFSET_Z_SPIN = 1040;
constexpr int IDC_SCALE_XY_EDIT = 1041;
constexpr int IDC_SCALE_XY_SPIN = 1042;
constexpr int IDC_SCALE_Z_EDIT = 1048;
constexpr int IDC_SCALE_Z_SPIN = 1049;

// "Record"
constexpr int IDC_FRAMES_EDIT = 1009;
constexpr int IDC_FRAMES_SPIN = 1039;
constexpr int IDC_KEY_EDIT = 1052;
constexpr int IDC_KEY_SPIN = 1053;
constexpr int IDC_RECORD = 1054;

// Messages that the data thread posts to the panel window (the spinners' change message,
// WM_SPINNER_CHANGE, is the host's: host/CustomControls.h).
constexpr unsigned WM_RECORDED_FRAMES = 2025;  // lParam: streamed frames covered so far
constexpr unsigned WM_RECORDING_FULL = 2026;   // the recording has ended by itself

namespace ostra::plugin {

// The preview timer of the panel window.
constexpr unsigned kPreviewTimerId = 1000;

// The number of figure slots of each kind: combo entries 0-9 are Bipeds, 10-19 rigid bodies.
constexpr int kFigureSlots = 10;

}  // namespace ostra::plugin
