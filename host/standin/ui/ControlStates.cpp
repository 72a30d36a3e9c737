// Reading a control's state: the same calls on the stand-in window system and on Windows.
#include "host/standin/ui/StandinUI.h"

namespace ostra::standin {

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Shown(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

}  // namespace ostra::standin
