// The panel's dialog template 101, built from the real plugin/panel.rc embedded in this program.
#include <string>
#include <utility>
#include <vector>

#include "host/CustomControls.h"
#include "host/standin/ui/posix/ResourceScript.h"
#include "tests/ui/UiTestSupport.h"

// The embedded script of this program (cmake/OstraEmbed.cmake).
extern "C" const char OstraResourceScript[];

namespace {

using ostra::standin::Checked;
using ostra::standin::Click;

// Builds the real panel as a child of nothing but owned by a host window, with the recording
// procedure in place of the plug-in's own. The tests therefore check the template and the standard
// controls, not the panel's behaviour.
class PanelTemplateTest : public ostra::standin::UiTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, before windows are created for this test.
        UiTest::SetUp();
        owner = ostra::standin::CreateTopWindow("Host", RECT{0, 0, 1600, 1000});
        panel =
            CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), owner,
                               ostra::standin::RecordingProc, reinterpret_cast<LPARAM>(&recorder));
        ASSERT_NE(panel, nullptr) << ostra::standin::LastError();
    }

    // Returns the registered class name, cut to 63 characters by the buffer.
    std::string ClassOf(HWND control) {
        char name[64];
        GetClassNameA(control, name, sizeof name);
        return name;
    }

    HWND owner = nullptr;
    HWND panel = nullptr;
};

// The ids that must be custom edits. The first five have no spinner; the other nine each stand
// before one in the group listing below.
const int kEdits[] = {1050, 1051, 1055, 1057, 1060, 1007, 1013,
                      1043, 1045, 1015, 1041, 1048, 1009, 1052};
// A spinner's id does not follow from its edit's: 1008 goes with 1007, but 1040 stands beside 1015
// and 1039 beside 1009. Take the pairs from the group listing, not from arithmetic.
const int kSpinners[] = {1008, 1014, 1044, 1046, 1040, 1042, 1049, 1039, 1053};

TEST_F(PanelTemplateTest, CaptionFontAndOneTemplate) {
    char caption[64];
    GetWindowTextA(panel, caption, sizeof caption);
    EXPECT_STREQ(caption, "Corvida Motion Capture");
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(GetParent(panel), owner);

    // The script as the build embedded it: plugin/panel.rc with its ids included.
    std::vector<ostra::standin::DialogTemplate> dialogs;
    std::string error;
    // Parses the text again, apart from the dialog made in SetUp, because the font and the number
    // of templates cannot be read from the window.
    ASSERT_TRUE(ostra::standin::ParseResourceScript(OstraResourceScript, &dialogs, &error))
        << error;
    // Must be an assertion, since dialogs[0] is read next.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].numericId, 101);
    EXPECT_EQ(dialogs[0].fontFace, "MS Sans Serif");
    EXPECT_EQ(dialogs[0].fontSize, 8);
    EXPECT_TRUE(dialogs[0].style & WS_SYSMENU);  // the close box closes the panel
}

TEST_F(PanelTemplateTest, EveryControlHasItsClassCaptionKindAndInitialState) {
    // One expected button: type holds the kind bits and, for toggles, BS_PUSHLIKE.
    struct Button {
        int id;
        const char* caption;
        UINT type;
    };
    const Button buttons[] = {
        {1058, "Multicast", BS_AUTORADIOBUTTON},
        {1059, "Unicast", BS_AUTORADIOBUTTON},
        {1061, "Halden", BS_AUTORADIOBUTTON},
        {1062, "Ostra", BS_AUTORADIOBUTTON},
        {1037, "No Toes", BS_AUTORADIOBUTTON},
        {1038, "With Toes", BS_AUTORADIOBUTTON},
        {1056, "Rigid Body", BS_AUTORADIOBUTTON},
        {1016, "Connect to Halden", BS_AUTOCHECKBOX | BS_PUSHLIKE},
        {1047, "Pause", BS_AUTOCHECKBOX | BS_PUSHLIKE},
        {1054, "Record", BS_AUTOCHECKBOX | BS_PUSHLIKE},
        {1010, "Reset", BS_PUSHBUTTON},
        {1012, "Select Biped", BS_PUSHBUTTON},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        const HWND c = GetDlgItem(panel, b.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(ClassOf(c), "Button");
        EXPECT_EQ(ostra::standin::Text(panel, b.id), b.caption);
        // The kind is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole. BS_PUSHLIKE is kept beside it to tell a toggle from a plain check box;
        // other style bits are ignored.
        EXPECT_EQ(GetWindowLongA(c, GWL_STYLE) & (BS_TYPEMASK | BS_PUSHLIKE),
                  static_cast<LONG>(b.type));
        EXPECT_FALSE(Checked(panel, b.id));
    }
    const HWND combo = GetDlgItem(panel, 1011);
    EXPECT_EQ(ClassOf(combo), "ComboBox");
    // The low two bits hold the combo box's kind. CBS_DROPDOWNLIST is 3, so both must be set;
    // CBS_DROPDOWN is 2 and would fail.
    EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & 0x3, CBS_DROPDOWNLIST);

    for (int id : kEdits) {
        EXPECT_EQ(ClassOf(GetDlgItem(panel, id)), CUSTEDIT_CLASS) << id;
    }
    for (int id : kSpinners) {
        EXPECT_EQ(ClassOf(GetDlgItem(panel, id)), SPINNER_CLASS) << id;
    }

    // Only "Rigid Body" starts hidden and disabled.
    for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const bool rigidBody = GetDlgCtrlID(c) == 1056;
        // Compares in both directions: 1056 must be hidden, and every other child must be visible.
        EXPECT_EQ(IsWindowVisible(c) != FALSE, !rigidBody) << GetDlgCtrlID(c);
        EXPECT_EQ(IsWindowEnabled(c) != FALSE, !rigidBody) << GetDlgCtrlID(c);
    }
}

// Walks the panel's children once, in template order, and sorts them into groups: a group box
// opens a new group and the controls after it belong to it until the next box. The positions are
// checked on the way, so the order in the script and the layout on screen have to agree.
TEST_F(PanelTemplateTest, GroupsHoldTheirControlsTopToBottom) {
    using Group = std::pair<std::string, std::vector<std::string>>;
    // Controls are named by their ids and labels by their texts, in the order they occur.
    const std::vector<Group> expected = {
        {"Connect",
         {"IP Address of this PC", "1050", "IP Address of Halden/Ostra PC", "1051", "Command Port",
          "1055", "Data Port", "1057", "1058", "1059", "Multicast Address", "1060", "1061", "1062",
          "1016"}},
        {"Preview", {"Refresh Rate", "1007", "1008", "1047", "1010"}},
        {"Biped / Rigid Body", {"1011", "1012", "Root Bone Index", "1013", "1014"}},
        {"Halden/Ostra Skeleton Type", {"1037", "1038", "1056"}},
        {"Offset", {"X", "1043", "1044", "Y", "1045", "1046", "Z", "1015", "1040"}},
        {"Translation(%)", {"XY", "1041", "1042", "Z", "1048", "1049"}},
        {"Record", {"Frames", "1009", "1039", "Key", "1052", "1053", "1054"}},
    };

    std::vector<Group> groups;
    RECT box{};
    // The top of the previous control in the current group, or of its box while the group is still
    // empty.
    LONG lastTop = 0;
    // Starts above the screen so that a first box at top 0 passes the overlap check.
    LONG lastBoxBottom = -1;
    for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        const int id = GetDlgCtrlID(c);
        // The class is tested first, because the same style bits mean something else for edits and
        // combo boxes.
        const bool isBox =
            ClassOf(c) == "Button" && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        if (isBox) {
            // Strictly greater: a box may not even touch the one above it.
            EXPECT_GT(r.top, lastBoxBottom) << "group boxes overlap";
            char caption[64];
            GetWindowTextA(c, caption, sizeof caption);
            groups.emplace_back(caption, std::vector<std::string>());
            box = r;
            // Starts the order check afresh, so the first control is compared with its own box and
            // not with the last control of the previous group.
            lastTop = r.top;
            lastBoxBottom = r.bottom;
            continue;
        }
        // back() is used below and needs a group to exist.
        ASSERT_FALSE(groups.empty()) << "a control before the first group box";
        // Labels have no ids of their own: they go by their texts.
        char text[64];
        GetWindowTextA(c, text, sizeof text);
        // The id -1 marks a label, which is entered by its text.
        groups.back().second.push_back(id == -1 ? text : std::to_string(id));
        SCOPED_TRACE(groups.back().second.back());
        // Equal tops are allowed, since a label, its edit and its spinner may share a row.
        EXPECT_GE(r.top, lastTop);
        // The sides may touch the box's edges, but the top must lie strictly inside. The control's
        // bottom edge is not compared.
        EXPECT_TRUE(r.left >= box.left && r.right <= box.right && r.top > box.top &&
                    r.top < box.bottom);
        lastTop = r.top;
    }
    EXPECT_EQ(groups, expected);

    RECT noToes;
    RECT rigidBody;
    GetWindowRect(GetDlgItem(panel, 1037), &noToes);
    GetWindowRect(GetDlgItem(panel, 1056), &rigidBody);
    // Both buttons have the same top-left corner, and only "No Toes" starts visible.
    EXPECT_TRUE(noToes.left == rigidBody.left && noToes.top == rigidBody.top);
}

TEST_F(PanelTemplateTest, RadioPairsAreGroupsOfTheirOwnAndPushLikeBoxesToggle) {
    // Checks the first button of each pair, so that all three pairs hold a mark before any of them
    // is switched.
    for (int id : {1058, 1061, 1037}) {
        ASSERT_TRUE(Click(panel, id));
    }
    ASSERT_TRUE(Click(panel, 1059));
    EXPECT_FALSE(Checked(panel, 1058));
    // Switching 1058 to 1059 must leave the mark of the next pair alone, although the ids and the
    // controls are neighbours.
    EXPECT_TRUE(Checked(panel, 1061));
    ASSERT_TRUE(Click(panel, 1062));
    EXPECT_FALSE(Checked(panel, 1061));
    EXPECT_TRUE(Checked(panel, 1059));
    EXPECT_TRUE(Checked(panel, 1037));
    ASSERT_TRUE(Click(panel, 1038));
    EXPECT_FALSE(Checked(panel, 1037));
    EXPECT_FALSE(Click(panel, 1056));  // hidden and disabled as the template has it

    for (int id : {1016, 1047, 1054}) {
        ASSERT_TRUE(Click(panel, id));
        EXPECT_TRUE(Checked(panel, id));
        ASSERT_TRUE(Click(panel, id));
        EXPECT_FALSE(Checked(panel, id));
    }
    // Six radio clicks were accepted, 1058, 1061, 1037, 1059, 1062 and 1038, and three toggles
    // were clicked twice: 6 + 6 = 12. The refused click on 1056 adds none.
    EXPECT_EQ(recorder.Commands().size(), 12u);
}

// The class name alone does not prove that a control works as a custom one, so each is asked for
// its interface. Every pointer obtained is released within the same pass.
TEST_F(PanelTemplateTest, CustomControlsGiveTheirInterfaces) {
    for (int id : kEdits) {
        ICustEdit* edit = GetICustEdit(GetDlgItem(panel, id));
        EXPECT_NE(edit, nullptr) << id;
        ReleaseICustEdit(edit);
    }
    for (int id : kSpinners) {
        ISpinnerControl* spinner = GetISpinner(GetDlgItem(panel, id));
        EXPECT_NE(spinner, nullptr) << id;
        ReleaseISpinner(spinner);
    }
}

}  // namespace
