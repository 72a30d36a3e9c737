// Reading dialog templates from resource-script text.
#include <string>
#include <vector>

#include "host/standin/ui/posix/ResourceScript.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using ostra::standin::DialogTemplate;
using ostra::standin::ParseResourceScript;

// The styles a control statement gets without asking for them.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// One script covers the syntax: defines with arithmetic, comments, statements to skip, both
// BEGIN/END and braces, and styles added or removed with NOT. The expected values show which
// defaults each statement adds.
TEST(ResourceScriptTest, ReadsStatementsWithTheResourceCompilersDefaults) {
    const char* script = R"(
#include <windows.h>
#define IDD_PANEL 300
#define IDC_NAME (IDD_PANEL + 0x10)
/* A block comment
   over lines. */
1 ICON "panel.ico"
STRINGTABLE
BEGIN
    1, "ignored"
END
IDD_PANEL DIALOGEX DISCARDABLE 5, 6, 120, 80
STYLE WS_POPUP | WS_SYSMENU
CAPTION "Say ""hi""\tthere"
FONT 8, "MS Sans Serif", 0, 0, 0x1
{
    LTEXT "Name",-1,1,2,30,8                       // a label
    EDITTEXT IDC_NAME,1,12,10 + 20,12,ES_READONLY
    COMBOBOX 2,1,30,30,50,CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL "Flag",3,BUTTON,BS_AUTOCHECKBOX | BS_PUSHLIKE | NOT WS_VISIBLE,1,50,30,14,WS_EX_STATICEDGE
    PUSHBUTTON "Off",4,1,-2,30,14,WS_DISABLED | NOT WS_TABSTOP
}
named DIALOG 0, 0, 10, 10
BEGIN
END
)";
    std::vector<DialogTemplate> dialogs;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(script, &dialogs, &error)) << error;
    // The ICON and STRINGTABLE statements are passed over without an error and leave no entry.
    ASSERT_EQ(dialogs.size(), 2u);

    const DialogTemplate& d = dialogs[0];
    EXPECT_EQ(d.numericId, 300);
    // STYLE names two of these; the CAPTION statement adds WS_CAPTION and FONT adds DS_SETFONT.
    EXPECT_EQ(d.style, static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    // A doubled quote stands for one quote, and \t becomes a tab.
    EXPECT_EQ(d.caption, "Say \"hi\"\tthere");
    EXPECT_EQ(d.fontFace, "MS Sans Serif");
    EXPECT_EQ(d.fontSize, 8);
    EXPECT_EQ(d.cx, 120);
    // Also keeps the index into the five expected rows in range.
    ASSERT_EQ(d.items.size(), 5u);

    struct Expected {
        const char* className;
        int id;
        DWORD style;
        int cx;
    };
    // The edit's id is 300 + 0x10 = 316 and its width 10 + 20 = 30. LTEXT brings WS_GROUP;
    // EDITTEXT brings a border and a tab stop. The generic CONTROL adds no tab stop of its own.
    // NOT removes a default: WS_VISIBLE from control 3 and WS_TABSTOP from control 4.
    const Expected expected[] = {
        {"Static", -1, kChild | SS_LEFT | WS_GROUP, 30},
        {"Edit", 316, kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_READONLY, 30},
        {"ComboBox", 2, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 30},
        {"Button", 3, WS_CHILD | BS_AUTOCHECKBOX | BS_PUSHLIKE, 30},
        {"Button", 4, kChild | BS_PUSHBUTTON | WS_DISABLED, 30},
    };
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.items[i].className, expected[i].className);
        EXPECT_EQ(d.items[i].id, expected[i].id);
        EXPECT_EQ(d.items[i].style, expected[i].style);
        EXPECT_EQ(d.items[i].cx, expected[i].cx);
    }
    EXPECT_EQ(d.items[3].exStyle, static_cast<DWORD>(WS_EX_STATICEDGE));
    EXPECT_EQ(d.items[4].y, -2);

    // Names are stored in upper case, which lets the lookup of "Named" below succeed.
    EXPECT_EQ(dialogs[1].name, "NAMED");
    // Without a STYLE statement the dialog gets these three.
    EXPECT_EQ(dialogs[1].style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU));
    EXPECT_EQ(ostra::standin::FindDialogTemplate(dialogs, MAKEINTRESOURCEA(300)), &dialogs[0]);
    // "#300" is the text form of the numeric id 300.
    EXPECT_EQ(ostra::standin::FindDialogTemplate(dialogs, "#300"), &dialogs[0]);
    EXPECT_EQ(ostra::standin::FindDialogTemplate(dialogs, "Named"), &dialogs[1]);
    EXPECT_EQ(ostra::standin::FindDialogTemplate(dialogs, MAKEINTRESOURCEA(301)), nullptr);
    // What follows the # is not a number, so nothing matches.
    EXPECT_EQ(ostra::standin::FindDialogTemplate(dialogs, "#x"), nullptr);
}

TEST(ResourceScriptTest, ErrorsSayWhereAndWhat) {
    // A script that must be refused, and a part of the message it must give.
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\",-1,0,0,1,1,WS_NOPE\nEND",
         "line 3: unknown name WS_NOPE"},
        {"1 DIALOG 0,0,1,1\nCAPTION \"open\nBEGIN\nEND", "line 2: unterminated string"},
        {"#ifdef X\n1 DIALOG 0,0,1,1\nBEGIN\nEND\n#endif", "line 1: #ifdef is not supported"},
        {"1 DIALOG 0,0,1,1\nBEGIN\n PUSHBUTTON \"a\",1,0,0,1,1\n", "END was expected"},
        {"1 DIALOG 0,0,1,1\nBEGIN\n SLIDER \"a\",1,0,0,1,1\nEND", "line 3: unknown control"},
        {"1 DIALOG 0,0,99999,1\nBEGIN\nEND", "line 1: coordinate out of range"},
        {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\" -1,0,0,1,1\nEND", "line 3: ',' was expected"},
        {"1 DIALOG 0,0,1,(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1",
         "nested too deeply"},
        {"/* open", "unterminated comment"},
    };
    for (const Case& c : cases) {
        std::vector<DialogTemplate> dialogs;
        std::string error;
        EXPECT_FALSE(ParseResourceScript(c.script, &dialogs, &error)) << c.script;
        // Looks for the text anywhere in the error, so a case may leave out the line number.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

using ResourceScriptDialogTest = ostra::standin::UiTest;

// The label before the bad control is valid, so the failure comes from the second item and the
// whole dialog must still be given up.
TEST_F(ResourceScriptDialogTest, AControlOfAnUnregisteredClassFailsTheDialog) {
    const char* script = R"(
1 DIALOG 0, 0, 50, 50
BEGIN
    LTEXT "a",-1,0,0,10,8
    CONTROL "",5,"NoSuchClass",0,0,10,10,10
END
)";
    EXPECT_EQ(Create(script, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_NE(ostra::standin::LastError().find("\"NoSuchClass\" is not registered"),
              std::string::npos)
        << ostra::standin::LastError();
    // The dialog procedure hears nothing of the failed attempt, not even WM_INITDIALOG.
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(FindWindowA(nullptr, nullptr), nullptr);  // nothing was left behind
}

}  // namespace
