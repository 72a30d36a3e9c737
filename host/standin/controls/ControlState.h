// What the stand-in's custom edit and spinner windows keep, reached through the window's
// GWLP_USERDATA. Both classes live here so that a spinner and its linked edit can reach
// each other.
#pragma once

#include <climits>

#include "host/CustomControls.h"
#include "platform/ui/WinUser.h"

namespace ostra::standin {

struct CustEditState {
    HWND spinner = nullptr;  // the spinner linked to this edit, if any
    bool quiet = false;      // the program is setting the text: no one is told
};

struct SpinnerState {
    double value = 0;
    double minimum = INT_MIN;
    double maximum = INT_MAX;
    SpinnerFieldType type = SPINNER_INT_FIELD;
    double step = 1;
    HWND edit = nullptr;
};

// Null unless the window is a live control of that class.
CustEditState* CustEditOf(HWND window);
SpinnerState* SpinnerOf(HWND window);

// The text read as a decimal integer (see ICustEdit::GetInt).
int ReadInt(const char* text, BOOL* valid);
// The whole text read as a number; false when it is not one.
bool ReadNumber(const char* text, double* value);

// A value taken from the linked edit's text, as the user typed it; the spinner tells no one.
void TakeTypedValue(HWND spinner, const char* text);
// Forgets the link between a spinner and an edit, from either side.
void Unlink(HWND spinner, HWND edit);
// A custom edit window is going: its state goes with it, and its spinner forgets it.
void ForgetCustEdit(HWND window);

// What the spinner does beyond its values: drawing itself and taking the mouse on Windows;
// nothing more on the stand-in window system.
LRESULT SpinnerWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The user turned the spinner to v: kept within its limits, the dialog told of a real change.
void UserSets(HWND window, double v);

LRESULT CALLBACK CustEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SpinnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ostra::standin
