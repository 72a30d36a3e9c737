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

LRESULT CALLBACK CustEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SpinnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ostra::standin
