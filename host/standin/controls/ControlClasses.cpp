/*
 * Registers the two custom control classes, finds the state behind a control's window and parses
 * the text typed into it. Registration runs during static initialisation and may be asked for
 * again without effect. The window procedures store a state pointer in GWLP_USERDATA, and the
 * lookups here return it only after checking the window's class.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/standin/controls/ControlState.h"
#include "host/standin/controls/StandinControls.h"

namespace ostra::standin {
namespace {

bool IsClass(HWND window, const char* name) {
    char actual[32];
    return GetClassNameA(window, actual, sizeof actual) > 0 && std::string(actual) == name;
}

// The classes are there before any dialog of the module can be made.
const bool kRegistered = (RegisterCustomControlClasses(), true);

// A class of the host, which any module's dialog template may name.
void Register(const char* name, WNDPROC proc) {
    WNDCLASSA c{};
    c.lpfnWndProc = proc;
    c.lpszClassName = name;
#if defined(_WIN32)
    c.style = CS_GLOBALCLASS;
    // Finds the module that holds this very function, which may be a library and not the
    // executable, without raising its reference count.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&Register), &c.hInstance);
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
#endif
    RegisterClassA(&c);
}

}  // namespace

void RegisterCustomControlClasses() {
    static const bool once = [] {
        Register(CUSTEDIT_CLASS, CustEditProc);
        Register(SPINNER_CLASS, SpinnerProc);
        return true;
    }();
    (void)once;
    (void)kRegistered;
}

CustEditState* CustEditOf(HWND window) {
    // The class is checked before the cast, since another class may keep something unrelated in
    // its user data.
    return IsClass(window, CUSTEDIT_CLASS)
               ? reinterpret_cast<CustEditState*>(GetWindowLongPtrA(window, GWLP_USERDATA))
               : nullptr;
}

SpinnerState* SpinnerOf(HWND window) {
    return IsClass(window, SPINNER_CLASS)
               ? reinterpret_cast<SpinnerState*>(GetWindowLongPtrA(window, GWLP_USERDATA))
               : nullptr;
}

// Returns what could be read even when valid is set to FALSE: "12abc" gives 12 and text without
// digits gives 0. Blanks around the number are accepted.
int ReadInt(const char* text, BOOL* valid) {
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        // Stops v growing once it is past 2147483648, so long input cannot overflow it, while the
        // loop still consumes the remaining digits. "99999999999" ends as INT_MAX with valid
        // FALSE.
        if (v <= static_cast<long long>(INT_MAX) + 1) {
            v = v * 10 + (*p - '0');
        }
    }
    const char* rest = p;
    while (*rest == ' ' || *rest == '\t') {
        ++rest;
    }
    if (negative) {
        v = -v;
    }
    const bool inRange = v >= INT_MIN && v <= INT_MAX;
    if (valid) {
        *valid = digits && *rest == '\0' && inRange;
    }
    if (!inRange) {
        return v > 0 ? INT_MAX : INT_MIN;
    }
    return static_cast<int>(v);
}

bool ReadNumber(const char* text, double* value) {
    if (text == nullptr) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // Rejects text with no number in it, values out of double's range, and the "inf" and "nan"
    // that strtod accepts.
    if (end == text || errno == ERANGE || !std::isfinite(v)) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return false;
    }
    *value = v;
    return true;
}

}  // namespace ostra::standin
