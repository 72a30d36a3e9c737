// Dialogs and the standard controls as a dialog procedure sees them.
#include <cstring>

#include "host/CustomControls.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using ostra::standin::Checked;
using ostra::standin::Click;
using ostra::standin::UiTest;

// Each test below builds its own dialog from this template. WS_GROUP on 110 and 120 starts a new
// radio run at each, so 110, 111 and 112 share one check mark and 120 and 121 share another.
// WS_VISIBLE shows the dialog on creation, which lets the tests click without a ShowWindow first.
const char kScript[] = R"(
#define IDC_PUSH 100
200 DIALOGEX 10, 10, 200, 200
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE
CAPTION "Test"
BEGIN
    PUSHBUTTON      "Push",IDC_PUSH,0,0,50,14
    AUTOCHECKBOX    "Check",101,0,20,50,10
    CONTROL         "Toggle",102,"Button",BS_AUTOCHECKBOX | BS_PUSHLIKE,0,30,50,14
    AUTORADIOBUTTON "A",110,0,50,20,10,WS_GROUP
    AUTORADIOBUTTON "B",111,20,50,20,10
    AUTORADIOBUTTON "Hidden",112,40,50,20,10,NOT WS_VISIBLE
    AUTORADIOBUTTON "C",120,0,60,20,10,WS_GROUP
    AUTORADIOBUTTON "D",121,20,60,20,10
    EDITTEXT        130,0,80,50,12
    COMBOBOX        140,0,100,50,60,CBS_DROPDOWNLIST
    CONTROL         "",150,"CustEdit",0,0,120,40,10
    CONTROL         "",151,"SpinnerControl",0,42,120,7,10
    PUSHBUTTON      "Off",160,0,140,50,14,WS_DISABLED
    GROUPBOX        "Box",170,0,160,100,30
END
)";

using DialogTest = UiTest;

TEST_F(DialogTest, StartsWithInitDialogThenShowsAndActivates) {
    const HWND owner = ostra::standin::CreateTopWindow("Host", RECT{0, 0, 800, 600});
    // Starts as true so that the check below fails if WM_INITDIALOG does not arrive.
    bool visibleDuringInit = true;
    // The hook must be in place before Create, because WM_INITDIALOG is sent while Create is still
    // running.
    recorder.onMessage = [&](HWND dialog, UINT message, WPARAM, LPARAM) {
        if (message == WM_INITDIALOG) {
            visibleDuringInit = IsWindowVisible(dialog) != FALSE;
        }
    };
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200), owner);
    ASSERT_NE(dialog, nullptr) << ostra::standin::LastError();

    // Stops here when nothing was recorded, since front() on an empty vector is undefined.
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages.front().message, static_cast<UINT>(WM_INITDIALOG));
    // WM_INITDIALOG carries the creation parameter in lParam, here the fixture's recorder.
    EXPECT_EQ(recorder.messages.front().lParam, reinterpret_cast<LPARAM>(&recorder));
    EXPECT_FALSE(visibleDuringInit);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetActiveWindow(), dialog);
    // For an owned popup GetParent gives the owner, although the dialog is not its child.
    EXPECT_EQ(GetParent(dialog), owner);
    char caption[16];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Test");
    // SetActiveWindow returns the window that was active before, so this line also confirms that
    // the dialog had held the activation.
    EXPECT_EQ(SetActiveWindow(owner), dialog);
    EXPECT_EQ(GetActiveWindow(), owner);
}

// The check state is read inside the WM_COMMAND handler, because reading it after Click returns
// would not show whether the button toggles before or after it notifies.
TEST_F(DialogTest, ClicksNotifyWithTheNewCheckedState) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    std::vector<bool> checkedOnArrival;
    recorder.onMessage = [&](HWND d, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND) {
            checkedOnArrival.push_back(IsDlgButtonChecked(d, LOWORD(wParam)) == BST_CHECKED);
        }
    };
    ASSERT_TRUE(Click(dialog, 100));
    ASSERT_TRUE(Click(dialog, 101));
    ASSERT_TRUE(Click(dialog, 102));
    // The second click on the push-like check box releases it again.
    ASSERT_TRUE(Click(dialog, 102));

    const std::vector<std::pair<int, int>> expected = {
        {100, BN_CLICKED}, {101, BN_CLICKED}, {102, BN_CLICKED}, {102, BN_CLICKED}};
    EXPECT_EQ(recorder.Commands(), expected);
    // In click order: push button 100 holds no check, 101 goes on, 102 goes on and then off.
    EXPECT_EQ(checkedOnArrival, (std::vector<bool>{false, true, true, false}));
    // For a control's notification, lParam of WM_COMMAND is the control's window handle.
    EXPECT_EQ(recorder.Of(WM_COMMAND)[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 100)));
}

// A click on an auto radio button clears the others of its run, which reaches from one WS_GROUP
// control to the next.
TEST_F(DialogTest, AutoRadioButtonsUncheckTheirWsGroupRun) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    CheckDlgButton(dialog, 112, BST_CHECKED);  // hidden: the user's clicks pass over it
    ASSERT_TRUE(Click(dialog, 120));
    // Checks 110 first so that the click on 111 has a mark to take away.
    ASSERT_TRUE(Click(dialog, 110));
    ASSERT_TRUE(Click(dialog, 111));

    EXPECT_FALSE(Checked(dialog, 110));
    EXPECT_TRUE(Checked(dialog, 111));
    EXPECT_TRUE(Checked(dialog, 112));
    EXPECT_TRUE(Checked(dialog, 120));  // another group
    EXPECT_FALSE(Click(dialog, 112));   // the user cannot reach a hidden control

    // Set by the program, a radio button leaves the others alone; CheckRadioButton does not.
    CheckDlgButton(dialog, 121, BST_CHECKED);
    // Both 120 and 121 are checked at this point, a state that clicks alone would not leave.
    EXPECT_TRUE(Checked(dialog, 120));
    // The arguments are the first id, the last id and the one to check: 121 is cleared and 120
    // set.
    CheckRadioButton(dialog, 120, 121, 120);
    EXPECT_TRUE(Checked(dialog, 120));
    EXPECT_FALSE(Checked(dialog, 121));
}

// Notifications follow the user's actions, while changes made by the program stay silent. Combo
// box 140 is read both inside its handler and afterwards.
TEST_F(DialogTest, TypingChoosingAndSpinningNotify) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    for (const char* entry : {"one", "two", "three"}) {
        SendDlgItemMessageA(dialog, 140, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    // CB_SETCURSEL returns the index it selected. It sends no CBN_SELCHANGE, which is why the
    // commands expected below hold just the one from Choose.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 140, CB_SETCURSEL, 0, 0), 0);
    // -2 is neither an entry's index nor CB_ERR, which is -1, so a handler that did not run cannot
    // be taken for a result.
    int selectionOnArrival = -2;
    recorder.onMessage = [&](HWND d, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == 140) {
            selectionOnArrival = static_cast<int>(SendDlgItemMessageA(d, 140, CB_GETCURSEL, 0, 0));
        }
    };
    ISpinnerControl* spinner = GetISpinner(GetDlgItem(dialog, 151));
    // Once linked, the spinner takes its value from edit 150 and writes it back there as an
    // integer.
    spinner->LinkToEdit(GetDlgItem(dialog, 150), SPINNER_INT_FIELD);

    ASSERT_TRUE(ostra::standin::Type(dialog, 130, "hello"));
    ASSERT_TRUE(ostra::standin::Type(dialog, 150, "12"));
    ASSERT_TRUE(ostra::standin::Choose(dialog, 140, "two"));
    // Three steps up from the typed 12 give 15.
    ASSERT_TRUE(ostra::standin::Spin(dialog, 151, 3));

    // "hello" gives one EN_CHANGE for the whole text, not one for each letter. The spin rewrites
    // edit 150 without a second EN_CHANGE and reports through WM_SPINNER_CHANGE instead.
    const std::vector<std::pair<int, int>> expected = {
        {130, EN_CHANGE}, {150, EN_CHANGE}, {140, CBN_SELCHANGE}};
    EXPECT_EQ(recorder.Commands(), expected);
    EXPECT_EQ(selectionOnArrival, 1);
    EXPECT_EQ(ostra::standin::Text(dialog, 130), "hello");
    EXPECT_EQ(ostra::standin::Text(dialog, 140), "two");
    const auto spins = recorder.Of(WM_SPINNER_CHANGE);
    // The lines below index spins[0], so an empty list has to end the test here.
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(LOWORD(spins[0].wParam), 151);
    EXPECT_EQ(spins[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 151)));
    EXPECT_EQ(spinner->GetInt(), 15);
    EXPECT_EQ(ostra::standin::Text(dialog, 150), "15");
    // Pairs with GetISpinner above, after the last use of the pointer.
    ReleaseISpinner(spinner);

    // CB_GETLBTEXT is given no buffer size, so the array must hold the entry and its null: "three"
    // needs 6 bytes. The message returns the length without the null, 5.
    char entry[8];
    EXPECT_EQ(SendDlgItemMessageA(dialog, 140, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(entry)),
              5);
    EXPECT_STREQ(entry, "three");
    // The entries are 0 to 2. Index 3 is refused, and the refusal also clears the selection, as
    // the next line shows.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 140, CB_SETCURSEL, 3, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 140, CB_GETCURSEL, 0, 0), CB_ERR);
    SendDlgItemMessageA(dialog, 140, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 140, CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(ostra::standin::Choose(dialog, 140, 0));
}

// Each refusal must also stay silent: the final comparison finds only the command of the one click
// that was accepted.
TEST_F(DialogTest, UnreachableControlsRefuseTheUser) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    EXPECT_FALSE(Click(dialog, 160));                      // disabled
    EXPECT_FALSE(Click(dialog, 170));                      // a group box takes no clicks
    EXPECT_FALSE(Click(dialog, 999));                      // no such control
    EXPECT_FALSE(ostra::standin::Type(dialog, 100, "x"));  // not an edit
    ShowWindow(GetDlgItem(dialog, 100), SW_HIDE);
    EXPECT_FALSE(Click(dialog, 100));
    ShowWindow(GetDlgItem(dialog, 100), SW_SHOW);
    // Disabling the dialog puts its controls out of reach, though each keeps its own enabled
    // state. Enabling it again is therefore enough to make 100 clickable.
    EnableWindow(dialog, FALSE);
    EXPECT_FALSE(Click(dialog, 100));
    EXPECT_FALSE(ostra::standin::Spin(dialog, 151, 1));
    EnableWindow(dialog, TRUE);
    EXPECT_TRUE(Click(dialog, 100));
    EXPECT_EQ(recorder.Commands(), (std::vector<std::pair<int, int>>{{100, BN_CLICKED}}));
}

// The close box sends WM_CLOSE, which default dialog handling turns into WM_COMMAND with IDCANCEL.
// The hook destroys the dialog from inside that command, so the call chain has to survive its
// window going away.
TEST_F(DialogTest, CloseBoxIsTheCancelCommandAndDestroyingEndsEverything) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    // Taken now, because GetDlgItem cannot find the button once the dialog is destroyed.
    const HWND button = GetDlgItem(dialog, 100);
    recorder.onMessage = [&](HWND d, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            // Set just before the destruction so that the failing KillTimer below shows the timer
            // went with its window.
            SetTimer(d, 1, 10, nullptr);
            DestroyWindow(d);
        }
    };
    ASSERT_TRUE(ostra::standin::Close(dialog));

    EXPECT_EQ(recorder.Of(WM_CLOSE).size(), 1u);
    // The high word of this command is 0, which equals BN_CLICKED.
    EXPECT_EQ(recorder.Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
    // Nothing may reach the dialog procedure after WM_DESTROY.
    EXPECT_EQ(recorder.messages.back().message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(PostMessageA(dialog, WM_USER, 0, 0));
    EXPECT_FALSE(KillTimer(dialog, 1));
    EXPECT_FALSE(ostra::standin::Close(dialog));
}

// EndDialog is meant for modal dialogs. On a modeless one it hides the window and gives up the
// activation, and the handle stays valid until DestroyWindow.
TEST_F(DialogTest, EndDialogHidesAModelessDialogWithoutDestroyingIt) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    EXPECT_TRUE(EndDialog(dialog, 5));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_TRUE(recorder.Of(WM_DESTROY).empty());
}

TEST_F(DialogTest, SentMessagesRunAtOncePostedOnesInOrderFromTheLoop) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    // Drops what creation recorded, so the sizes and indices below count this test's messages
    // alone.
    recorder.messages.clear();
    ASSERT_TRUE(PostMessageA(dialog, WM_APP + 1, 1, 0));
    ASSERT_TRUE(PostMessageA(dialog, WM_APP + 2, 2, 0));
    // SendMessageA calls the procedure before it returns, so message 3 overtakes the two already
    // queued.
    SendMessageA(dialog, WM_APP + 3, 3, 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, static_cast<UINT>(WM_APP + 3));

    // The result is the number of messages dispatched, the two posted ones.
    EXPECT_EQ(ostra::standin::PumpMessages(), 2);
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[1].message, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(recorder.messages[2].message, static_cast<UINT>(WM_APP + 2));

    PostQuitMessage(3);
    MSG m;
    // GetMessageA returns FALSE for WM_QUIT, which is what ends a message loop. The exit code 3
    // arrives in wParam.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogTest, MessageBoxesAreRecordedAndAnsweredOk) {
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200));
    EXPECT_EQ(MessageBoxA(dialog, "Unable to connect.", "Error", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Careful", "Title", MB_ICONWARNING), IDOK);
    DestroyWindow(dialog);
    // A box whose owner no longer exists returns 0 and is not recorded, so two boxes are expected,
    // not three.
    EXPECT_EQ(MessageBoxA(dialog, "Gone", "Gone", MB_OK), 0);

    const auto boxes = ostra::standin::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Compares handle values only; the window itself is already destroyed.
    EXPECT_EQ(boxes[0].owner, dialog);
    EXPECT_EQ(boxes[0].text, "Unable to connect.");
    EXPECT_EQ(boxes[0].title, "Error");
    // MB_OK is 0, so only the icon bits of MB_ICONERROR remain.
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(0x10));
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[1].style, static_cast<UINT>(0x30));
    ostra::standin::ClearMessageBoxes();
    EXPECT_TRUE(ostra::standin::MessageBoxes().empty());
}

TEST_F(DialogTest, CenterWindowCentresOverTheParentAndKeepsOnScreen) {
    const HWND owner = ostra::standin::CreateTopWindow("Host", RECT{100, 100, 900, 700});
    const HWND dialog = Create(kScript, MAKEINTRESOURCEA(200), owner);
    ASSERT_TRUE(CenterWindow(dialog, GetParent(dialog)));
    RECT r;
    GetWindowRect(dialog, &r);
    // The owner spans 100 to 900 across and 100 to 700 down, so its centre is (500, 400). The
    // tolerance of 1 absorbs integer halving when the dialog's size is odd.
    EXPECT_NEAR((r.left + r.right) / 2, 500, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 400, 1);

    // MoveWindow takes a width and a height, so the owner now spans 1800 to 1900 and 1000 to 1050.
    // Centring over it would carry the dialog past the screen's corner, and it must be pushed back
    // flush with both edges.
    MoveWindow(owner, 1800, 1000, 100, 50, TRUE);
    ASSERT_TRUE(CenterWindow(dialog, owner));
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.right, ostra::standin::kScreenWidth);
    EXPECT_EQ(r.bottom, ostra::standin::kScreenHeight);
}

}  // namespace
