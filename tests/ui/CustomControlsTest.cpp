// The host's custom edit and spinner controls in the stand-in host.
#include <climits>
#include <string>

#include "host/CustomControls.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using ostra::standin::UiTest;

// Drives an edit and a spinner through their host interfaces and checks the value, the shown text
// and the messages the dialog gets. The fixture builds the dialog from this script, fetches both
// interfaces by control id and links the spinner to the edit, so a value set on one side shows on
// the other. Tests act either as the program, through the interface methods, or as the user,
// through Spin, SpinTo and Type; the two differ in limits and notifications. The button, 12, is
// there as a control of neither class.
const char kScript[] = R"(
1 DIALOGEX 0, 0, 100, 60
STYLE WS_POPUP | WS_VISIBLE
BEGIN
    CONTROL "",10,"CustEdit",WS_TABSTOP,0,0,40,10
    CONTROL "",11,"SpinnerControl",0x0,42,0,7,10
    PUSHBUTTON "Push",12,0,20,40,14
END
)";

class CustomControlsTest : public UiTest {
protected:
    // The base set-up has to come first, as the dialog is created on top of it. Messages are
    // cleared last, so that those sent while creating and linking do not count in a test.
    void SetUp() override {
        UiTest::SetUp();
        dialog = Create(kScript, MAKEINTRESOURCEA(1));
        ASSERT_NE(dialog, nullptr) << ostra::standin::LastError();
        edit = GetICustEdit(GetDlgItem(dialog, 10));
        spinner = GetISpinner(GetDlgItem(dialog, 11));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(spinner, nullptr);
        spinner->LinkToEdit(edit->GetHwnd(), SPINNER_INT_FIELD);
        recorder.messages.clear();
    }
    void TearDown() override {
        // The interfaces are released before the base tears down, even where a test has already
        // destroyed the dialog.
        ReleaseICustEdit(edit);
        ReleaseISpinner(spinner);
        UiTest::TearDown();
    }

    // Adds the spinner's and the edit's messages, so that 0 means neither control told the dialog
    // anything.
    std::size_t Notifications() const {
        return recorder.Of(WM_SPINNER_CHANGE).size() + recorder.Of(WM_COMMAND).size();
    }

    // Null from the start because gtest runs TearDown even after a failed assertion in SetUp, when
    // these may not have been set.
    HWND dialog = nullptr;
    ICustEdit* edit = nullptr;
    ISpinnerControl* spinner = nullptr;
};

TEST_F(CustomControlsTest, LimitsClampTheValueOnlyWhenAsked) {
    spinner->SetValue(600, FALSE);
    spinner->SetLimits(-500, 500, FALSE);
    EXPECT_EQ(spinner->GetInt(), 600);
    spinner->SetLimits(-500, 500, TRUE);
    EXPECT_EQ(spinner->GetInt(), 500);
    spinner->SetLimits(10, 1, FALSE);  // given backwards, still the range 1 to 10
    // The value is still 500, as the new limits did not clamp it. Spinning by 100 does, and brings
    // it to the upper limit, 10.
    ASSERT_TRUE(ostra::standin::Spin(dialog, 11, 100));
    EXPECT_EQ(spinner->GetInt(), 10);
}

TEST_F(CustomControlsTest, ProgramSetValuesAreShownAndNotifyOnlyWhenAsked) {
    spinner->SetValue(5, FALSE);
    // Puts other text in the edit, so that the \"7\" below can only come from SetValue.
    edit->SetText("unrelated");
    spinner->SetValue(7, FALSE);
    EXPECT_EQ(Notifications(), 0u);
    EXPECT_EQ(ostra::standin::Text(dialog, 10), "7");

    spinner->SetValue(8, TRUE);
    ASSERT_EQ(recorder.Of(WM_SPINNER_CHANGE).size(), 1u);
    // The low word of wParam is the id of the spinner that changed.
    EXPECT_EQ(LOWORD(recorder.Of(WM_SPINNER_CHANGE)[0].wParam), 11);

    // A float value on an integer field is rounded to the nearest whole number.
    spinner->SetValue(0.29f * 100.0f, FALSE);
    EXPECT_EQ(spinner->GetInt(), 29);
    EXPECT_EQ(ostra::standin::Text(dialog, 10), "29");
}

TEST_F(CustomControlsTest, TheUserKeepsWithinLimitsAndIsHeardOnlyOnAChange) {
    spinner->SetLimits(0, 10, FALSE);
    spinner->SetValue(9, FALSE);
    // 9 + 5 = 14 is held to 10, a change and so the first message.
    ASSERT_TRUE(ostra::standin::Spin(dialog, 11, 5));
    EXPECT_EQ(spinner->GetInt(), 10);
    // Already at 10, so the value stays and no message is sent; the move to -3 stops at 0 and
    // sends the second.
    ASSERT_TRUE(ostra::standin::Spin(dialog, 11, 1));
    ASSERT_TRUE(ostra::standin::SpinTo(dialog, 11, -3));
    EXPECT_EQ(spinner->GetInt(), 0);
    EXPECT_EQ(recorder.Of(WM_SPINNER_CHANGE).size(), 2u);
    EXPECT_EQ(ostra::standin::Text(dialog, 10), "0");
}

TEST_F(CustomControlsTest, TypingIntoTheLinkedEditTellsTheDialogAndMovesTheSpinnerQuietly) {
    spinner->SetLimits(0, 10, FALSE);
    ASSERT_TRUE(ostra::standin::Type(dialog, 10, "77"));
    EXPECT_EQ(recorder.Commands(), (std::vector<std::pair<int, int>>{{10, EN_CHANGE}}));
    EXPECT_TRUE(recorder.Of(WM_SPINNER_CHANGE).empty());
    EXPECT_EQ(spinner->GetInt(), 77);  // typed values are not held to the limits
    // Text that is no number leaves the spinner at its last value, though the edit itself reads as
    // 0.
    ASSERT_TRUE(ostra::standin::Type(dialog, 10, "x"));
    EXPECT_EQ(spinner->GetInt(), 77);
    EXPECT_EQ(edit->GetInt(), 0);
}

// Spaces around the number and a sign are allowed. Anything else after the digits makes the text
// invalid but still gives the number before it, and a number too large for an int gives the
// nearest limit.
TEST_F(CustomControlsTest, ReadsTheTextAsAnInteger) {
    struct Case {
        const char* text;
        int value;
        BOOL valid;
    };
    const Case cases[] = {
        {"42", 42, TRUE},
        {"  -7 ", -7, TRUE},
        {"+3", 3, TRUE},
        {"abc", 0, FALSE},
        {"12abc", 12, FALSE},
        {"", 0, FALSE},
        {"1.5", 1, FALSE},
        {"99999999999", INT_MAX, FALSE},
        {"-99999999999", INT_MIN, FALSE},
    };
    for (const Case& c : cases) {
        edit->SetText(c.text);
        // Neither TRUE nor FALSE, so the check fails if GetInt leaves it unwritten.
        BOOL valid = 2;
        EXPECT_EQ(edit->GetInt(&valid), c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    // Room for three characters and the terminator, so the longer text must be cut to fit.
    char buffer[4];
    edit->SetText("127.0.0.1");
    edit->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "127");
    EXPECT_EQ(Notifications(), 0u);
}

TEST_F(CustomControlsTest, TooltipsAndEnabling) {
    spinner->SetTooltip(true, "Sets key every n-frames");
    edit->SetTooltip(true, "IP address of this PC");
    EXPECT_EQ(ostra::standin::Tooltip(dialog, 11), "Sets key every n-frames");
    EXPECT_EQ(ostra::standin::Tooltip(dialog, 10), "IP address of this PC");
    edit->SetTooltip(false, nullptr);
    EXPECT_EQ(ostra::standin::Tooltip(dialog, 10), "");

    spinner->Disable();
    EXPECT_FALSE(spinner->IsEnabled());
    EXPECT_FALSE(ostra::standin::Enabled(dialog, 11));
    // A disabled spinner refuses the user's action, so Spin reports failure.
    EXPECT_FALSE(ostra::standin::Spin(dialog, 11, 1));
    EXPECT_TRUE(ostra::standin::Enabled(dialog, 10));  // the edit is a control of its own
    spinner->Enable();
    EXPECT_TRUE(ostra::standin::Spin(dialog, 11, 1));
}

TEST_F(CustomControlsTest, InterfacesAreOnlyForTheirClassAndOutliveTheirControls) {
    EXPECT_EQ(GetICustEdit(GetDlgItem(dialog, 11)), nullptr);
    EXPECT_EQ(GetISpinner(GetDlgItem(dialog, 10)), nullptr);
    EXPECT_EQ(GetISpinner(GetDlgItem(dialog, 12)), nullptr);
    EXPECT_EQ(GetICustEdit(nullptr), nullptr);
    ReleaseICustEdit(nullptr);

    // A value other than 0, so that the 0 read after the dialog is gone is not just the old value.
    spinner->SetValue(4, FALSE);
    DestroyWindow(dialog);
    // Filled beforehand to show that GetText writes an empty string rather than leaving the buffer
    // alone.
    char buffer[8] = "stale";
    edit->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(edit->GetInt(), 0);
    EXPECT_EQ(spinner->GetInt(), 0);
    // With the control gone these calls have nothing to act on and need only return; TearDown
    // still releases both interfaces afterwards.
    spinner->SetValue(3, TRUE);
    spinner->SetLimits(0, 1, TRUE);
    spinner->LinkToEdit(nullptr, SPINNER_INT_FIELD);
    edit->SetText("x");
    EXPECT_FALSE(spinner->IsEnabled());
}

}  // namespace
