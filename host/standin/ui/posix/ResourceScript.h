// Dialog templates read from resource-script text, the syntax that the Windows resource
// compiler takes: DIALOG and DIALOGEX resources with STYLE, EXSTYLE, CAPTION, FONT, CLASS,
// MENU and LANGUAGE statements, and the control statements CONTROL, LTEXT, RTEXT, CTEXT,
// GROUPBOX, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON,
// STATE3, AUTO3STATE, EDITTEXT, COMBOBOX and LISTBOX, each with the resource compiler's default
// styles. Styles and numbers are expressions of numbers, the standard style names and
// #define'd names, with |, +, -, &, ~, NOT and parentheses. Comments, #include and #pragma
// lines are skipped; conditional directives are refused. Other resources are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/WinTypes.h"

namespace ostra::standin {

struct DialogItemTemplate {
    std::string text;
    int id = 0;
    std::string className;  // "Button", "Static", "Edit", "ComboBox", "ListBox" or as written
    DWORD style = 0;        // WS_CHILD | WS_VISIBLE and the statement's defaults included
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int line = 0;                      // where the statement is, for messages
};

struct DialogTemplate {
    int numericId = -1;  // the resource's number, or -1 for a named resource
    std::string name;    // the resource's name in upper case, for a named resource
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string caption;
    std::string fontFace;
    int fontSize = 0;
    std::vector<DialogItemTemplate> items;
};

// Parses every dialog of the script. On an error, answers false with "line N: what".
bool ParseResourceScript(const std::string& script, std::vector<DialogTemplate>* dialogs,
                         std::string* error);

// The dialog named by a template name as CreateDialogParamA takes it: a number made with
// MAKEINTRESOURCEA, "#number", or a name in any case. Null when there is none.
const DialogTemplate* FindDialogTemplate(const std::vector<DialogTemplate>& dialogs,
                                         LPCSTR templateName);

}  // namespace ostra::standin
