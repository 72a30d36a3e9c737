// The host's custom edit and spinner controls, as a panel reaches them. A dialog template
// names them by their window classes; GetICustEdit and GetISpinner give an interface to one
// of its items, and every interface obtained is handed back with ReleaseICustEdit or
// ReleaseISpinner. An interface outlives its control safely: once the control is destroyed
// its calls do nothing and its readings are empty or 0.
#pragma once

#include "host/HostExport.h"
#include "platform/ui/WinTypes.h"

// Window classes of the controls, as dialog templates name them.
#define CUSTEDIT_CLASS "CustEdit"
#define SPINNER_CLASS "SpinnerControl"

// A spinner tells its dialog with this message that the user changed its value (and when its
// value is set with notification). LOWORD(wParam) is the spinner's id, lParam its window.
constexpr UINT WM_SPINNER_CHANGE = 1624;

// What a spinner's linked edit shows: whole numbers, or numbers with three decimals.
enum SpinnerFieldType { SPINNER_INT_FIELD, SPINNER_FLOAT_FIELD };

class OSTRA_HOST_API ICustEdit {
public:
    // Copies at most size - 1 characters and a terminating zero.
    virtual void GetText(char* buffer, int size) = 0;
    // Sets the text without telling the dialog (no EN_CHANGE); typing by the user tells it.
    virtual void SetText(const char* text) = 0;
    // The text read as a decimal integer: leading spaces and a sign are allowed, reading stops
    // at the first other character, and values beyond the int range are held at its ends.
    // `valid` (when given) says whether the whole text was one integer within that range.
    virtual int GetInt(BOOL* valid = nullptr) = 0;
    virtual void SetTooltip(bool on, const char* text) = 0;
    virtual void Enable(BOOL enable = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    virtual ~ICustEdit();  // interfaces go back through ReleaseICustEdit
};

class OSTRA_HOST_API ISpinnerControl {
public:
    // The value; an integer spinner holds whole numbers (float values are rounded to nearest).
    virtual int GetInt() = 0;
    virtual float GetFloat() = 0;
    // Sets the value as given, also outside the limits; with `notify` the dialog is told.
    virtual void SetValue(int value, BOOL notify) = 0;
    virtual void SetValue(float value, BOOL notify) = 0;
    // The range the user can turn the spinner in. With `clampValue` FALSE the current value
    // stays as it is even outside the new range.
    virtual void SetLimits(int minimum, int maximum, BOOL clampValue = TRUE) = 0;
    virtual void SetLimits(float minimum, float maximum, BOOL clampValue = TRUE) = 0;
    // Ties the spinner to an edit control that shows its value and whose typed numbers it takes.
    virtual void LinkToEdit(HWND edit, SpinnerFieldType type) = 0;
    // How much one step of the spinner changes its value (1 for integer fields, 0.1 for float).
    virtual void SetScale(float step) = 0;
    virtual void SetTooltip(bool on, const char* text) = 0;
    virtual void Enable(BOOL enable = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    virtual ~ISpinnerControl();  // interfaces go back through ReleaseISpinner
};

// Null when the window is not a control of that class.
OSTRA_HOST_FUNCTION ICustEdit* GetICustEdit(HWND control);
OSTRA_HOST_FUNCTION void ReleaseICustEdit(ICustEdit* edit);
OSTRA_HOST_FUNCTION ISpinnerControl* GetISpinner(HWND control);
OSTRA_HOST_FUNCTION void ReleaseISpinner(ISpinnerControl* spinner);

// Centres a window over another (over the screen when that is null), keeping it on the screen.
OSTRA_HOST_FUNCTION BOOL CenterWindow(HWND window, HWND parent);
