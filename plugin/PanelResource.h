// The resource ids of the control panel, dialog template 101: the one place they are written.
// plugin/panel.rc includes this file (so it holds preprocessor lines and comments only, as the
// resource compiler and the stand-in's script reader both take it), the plug-in includes it
// through PanelIds.h, and ostra-host names controls by it (`click IDC_CONNECT`).
#pragma once

// The dialog template of the panel.
#define IDD_PANEL 101

// "Connect"
#define IDC_LOCAL_ADDRESS 1050
#define IDC_SERVER_ADDRESS 1051
#define IDC_COMMAND_PORT 1055
#define IDC_DATA_PORT 1057
#define IDC_MULTICAST 1058
#define IDC_UNICAST 1059
#define IDC_MULTICAST_ADDRESS 1060
#define IDC_HALDEN 1061
#define IDC_OSTRA 1062
#define IDC_CONNECT 1016

// "Preview"
#define IDC_REFRESH_EDIT 1007
#define IDC_REFRESH_SPIN 1008
#define IDC_PAUSE 1047
#define IDC_RESET 1010

// "Biped / Rigid Body"
#define IDC_SLOT 1011
#define IDC_SELECT 1012
#define IDC_ROOT_INDEX_EDIT 1013
#define IDC_ROOT_INDEX_SPIN 1014

// "Halden/Ostra Skeleton Type"
#define IDC_NO_TOES 1037
#define IDC_WITH_TOES 1038
#define IDC_RIGID_BODY 1056

// "Offset" and "Translation(%)"
#define IDC_OFFSET_X_EDIT 1043
#define IDC_OFFSET_X_SPIN 1044
#define IDC_OFFSET_Y_EDIT 1045
#define IDC_OFFSET_Y_SPIN 1046
#define IDC_OFFSET_Z_EDIT 1015
#define IDC_OFFSET_Z_SPIN 1040
#define IDC_SCALE_XY_EDIT 1041
#define IDC_SCALE_XY_SPIN 1042
#define IDC_SCALE_Z_EDIT 1048
#define IDC_SCALE_Z_SPIN 1049

// "Record"
#define IDC_FRAMES_EDIT 1009
#define IDC_FRAMES_SPIN 1039
#define IDC_KEY_EDIT 1052
#define IDC_KEY_SPIN 1053
#define IDC_RECORD 1054
