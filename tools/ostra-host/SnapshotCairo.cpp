// The panel drawn from the window-system stand-in's state: the dialog's caption over its
// client area, then every shown control in its rectangle (placed from the template's dialog
// units) as its kind, text, check and enabled state say.
#include <cairo.h>

#include <cmath>
#include <memory>

#include "host/CustomControls.h"
#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"
#include "tools/ostra-host/CairoDrawing.h"
#include "tools/ostra-host/PngWriter.h"
#include "tools/ostra-host/Snapshot.h"

namespace ostra::hostapp {

namespace {

// Added to the picture's height and to the shift of the controls; both must use the same value or
// the controls slide under the caption.
constexpr double kCaptionHeight = 20;
constexpr double kFontSize = 10;

constexpr Colour kFace = {0.83, 0.82, 0.78};
constexpr Colour kCaption = {0.04, 0.14, 0.42};
constexpr Colour kCaptionText = {1, 1, 1};
constexpr Colour kText = {0, 0, 0};
constexpr Colour kGreyText = {0.50, 0.50, 0.48};
constexpr Colour kField = {1, 1, 1};
constexpr Colour kLight = {1, 1, 1};
constexpr Colour kShadow = {0.50, 0.50, 0.48};
// The face of a push-like button while it is checked.
constexpr Colour kPressed = {0.74, 0.73, 0.69};

std::string TextOf(HWND w) {
    // Longer text is cut at 255 characters, and the zeroed buffer yields an empty string when
    // nothing is written to it.
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::string ClassOf(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// Text with its left end at x, centred on the line y.
void Label(cairo_t* cr, double x, double y, const std::string& text, const Colour& c) {
    cairo_text_extents_t e;
    // Measures a fixed sample with a tall letter and a descender instead of the text itself, so
    // labels on the same y share a baseline whatever letters they hold.
    cairo_text_extents(cr, "Xg", &e);
    Use(cr, c);
    // The glyphs' box, y_bearing above the baseline and height tall, centred on y.
    cairo_move_to(cr, x, std::round(y - e.y_bearing - e.height / 2));
    cairo_show_text(cr, text.c_str());
}

void Centred(cairo_t* cr, const RECT& r, const std::string& text, const Colour& c) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Uses the text's own advance for the horizontal place only; Label settles the vertical one.
    Label(cr, (r.left + r.right) / 2.0 - e.x_advance / 2, (r.top + r.bottom) / 2.0, text, c);
}

void Box(cairo_t* cr, const RECT& r, const Colour& fill) {
    Use(cr, fill);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
}

// A raised (or, pressed, sunken) three-dimensional edge.
void Edge(cairo_t* cr, const RECT& r, bool sunken) {
    // Cairo centres a stroke on its path, so the half pixel puts a line of width 1 on exactly one
    // row or column. For left 10 and right 20 the lines cover columns 10 and 19, inside the
    // rectangle.
    const double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
    cairo_set_line_width(cr, 1);
    // The first stroke is the left and top side, the second the right and bottom. Swapping light
    // and shadow between them is all that makes the edge look sunken.
    Use(cr, sunken ? kShadow : kLight);
    cairo_move_to(cr, l, b);
    cairo_line_to(cr, l, t);
    cairo_line_to(cr, rr, t);
    cairo_stroke(cr);
    Use(cr, sunken ? kLight : kShadow);
    cairo_move_to(cr, rr, t);
    cairo_line_to(cr, rr, b);
    cairo_line_to(cr, l, b);
    cairo_stroke(cr);
}

void Arrow(cairo_t* cr, const RECT& r, bool up, const Colour& c) {
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    // Shrinks the arrow in low rectangles: a height of 6 gives s = 2, and from 9 upwards it stays
    // at 3. The triangle is 2s wide and s high around the centre.
    const double s = std::min<double>(3, (r.bottom - r.top) / 3.0);
    Use(cr, c);
    cairo_move_to(cr, cx - s, up ? cy + s / 2 : cy - s / 2);
    cairo_line_to(cr, cx + s, up ? cy + s / 2 : cy - s / 2);
    cairo_line_to(cr, cx, up ? cy - s / 2 : cy + s / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void DrawControl(cairo_t* cr, HWND dialog, HWND c, const RECT& r) {
    const std::string cls = ClassOf(c);
    const UINT style = static_cast<UINT>(GetWindowLongA(c, GWL_STYLE));
    const bool enabled = IsWindowEnabled(c) != FALSE;
    const Colour& ink = enabled ? kText : kGreyText;
    const int id = GetDlgCtrlID(c);
    const double midY = (r.top + r.bottom) / 2.0;
    if (cls == "Button") {
        const UINT type = style & BS_TYPEMASK;
        // Any state other than BST_CHECKED, such as indeterminate, is drawn as unchecked.
        const bool checked = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        if (type == BS_GROUPBOX) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, TextOf(c).c_str(), &e);
            // The frame starts 6 below the control's top, level with the middle of the caption, so
            // the caption sits on the top line.
            RECT frame{r.left, r.top + 6, r.right, r.bottom};
            cairo_set_line_width(cr, 1);
            Use(cr, kShadow);
            cairo_rectangle(cr, frame.left + 0.5, frame.top + 0.5, frame.right - frame.left - 2,
                            frame.bottom - frame.top - 2);
            cairo_stroke(cr);
            // The light frame lies one pixel right of and below the shadow frame, which makes the
            // line look engraved. The 2 taken from width and height keeps this second frame inside
            // the control.
            Use(cr, kLight);
            cairo_rectangle(cr, frame.left + 1.5, frame.top + 1.5, frame.right - frame.left - 2,
                            frame.bottom - frame.top - 2);
            cairo_stroke(cr);
            // Clears the line behind the caption, so it must come after both frames and before the
            // text. The strip leaves 2 pixels on each side of the text, which starts at left + 8.
            // The rest of the group is not filled, so controls already drawn inside it remain.
            Box(cr,
                RECT{r.left + 6, r.top, r.left + 10 + static_cast<LONG>(e.x_advance), r.top + 12},
                kFace);
            Label(cr, r.left + 8, r.top + 6, TextOf(c), ink);
        } else if ((style & BS_PUSHLIKE) || type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            Box(cr, r, checked ? kPressed : kFace);
            Edge(cr, r, checked);
            Centred(cr, r, TextOf(c), ink);
        } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
            const double cx = r.left + 6.5;
            Use(cr, kField);
            cairo_new_path(cr);  // the circle alone, not joined to the last text
            cairo_arc(cr, cx, midY, 5.5, 0, 2 * M_PI);
            // Keeps the path, so the outline below follows the same circle.
            cairo_fill_preserve(cr);
            Use(cr, kShadow);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (checked) {
                Use(cr, ink);
                cairo_new_path(cr);
                cairo_arc(cr, cx, midY, 2.5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            Label(cr, r.left + 16, midY, TextOf(c), ink);
        } else {
            // A square of 12 pixels around midY. In a control from 0 to 15, midY is 7.5 and the
            // square runs from 1 to 13; the text then starts 4 pixels to its right.
            const RECT box{r.left + 1, static_cast<LONG>(midY - 6), r.left + 13,
                           static_cast<LONG>(midY + 6)};
            Box(cr, box, kField);
            Edge(cr, box, true);
            if (checked) {
                Use(cr, ink);
                cairo_set_line_width(cr, 2);
                // The tick is placed from the square's left side but from midY in height, so it
                // stays centred on the text line.
                cairo_move_to(cr, box.left + 3, midY);
                cairo_line_to(cr, box.left + 5.5, midY + 3);
                cairo_line_to(cr, box.left + 10, midY - 3.5);
                cairo_stroke(cr);
            }
            Label(cr, r.left + 17, midY, TextOf(c), ink);
        }
    } else if (cls == "Static") {
        // Places the text on a line near the top, not in the middle, so a tall static control
        // shows it where its first line would be.
        Label(cr, r.left, r.top + 6, TextOf(c), ink);
    } else if (cls == "Edit" || cls == CUSTEDIT_CLASS) {
        // A disabled field takes the dialog's face colour, so it differs from an enabled one even
        // when empty.
        Box(cr, r, enabled ? kField : kFace);
        Edge(cr, r, true);
        Label(cr, r.left + 3, midY, TextOf(c), ink);
    } else if (cls == "ComboBox") {
        // A drop-down list shows its selection in one line; the list itself stays folded.
        const RECT field{r.left, r.top, r.right, r.top + 20};
        Box(cr, field, kField);
        Edge(cr, field, true);
        const RECT button{field.right - 17, field.top + 2, field.right - 2, field.bottom - 2};
        Box(cr, button, kFace);
        Edge(cr, button, false);
        Arrow(cr, button, false, ink);
        Label(cr, field.left + 3, (field.top + field.bottom) / 2.0,
              ostra::standin::Text(dialog, id), ink);
    } else if (cls == SPINNER_CLASS) {
        // Both halves share this edge, so no gap opens between them. Whole-number division gives
        // the lower half the odd pixel: from 0 to 15 the halves are 7 and 8 high.
        const LONG middle = (r.top + r.bottom) / 2;
        const RECT up{r.left, r.top, r.right, middle};
        const RECT down{r.left, middle, r.right, r.bottom};
        for (const RECT& half : {up, down}) {
            Box(cr, half, kFace);
            Edge(cr, half, false);
        }
        Arrow(cr, up, true, ink);
        Arrow(cr, down, false, ink);
    } else {
        // A control of an unrecognised class still shows up, as an empty outline in its place.
        Use(cr, ink);
        cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        cairo_stroke(cr);
    }
}

}  // namespace

bool SnapshotWindow(HWND window, const std::string& file, std::string* error) {
    RECT w{};
    // An empty rectangle is refused here because it leaves no area to draw.
    if (!IsWindow(window) || !GetWindowRect(window, &w) || w.right <= w.left || w.bottom <= w.top) {
        *error = "there is no window to take a picture of";
        return false;
    }
    ReleaseCairoCachesAtExit();
    const int width = w.right - w.left;
    // The caption is added above the window's own rectangle: a window of 300 by 200 gives a
    // picture of 300 by 220.
    const int height = w.bottom - w.top + static_cast<int>(kCaptionHeight);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()),
                                                         cairo_destroy);
    cairo_t* cr = context.get();
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    Box(cr, RECT{0, 0, width, height}, kFace);
    Box(cr, RECT{0, 0, width, static_cast<LONG>(kCaptionHeight)}, kCaption);
    // Bold applies to the caption alone; the normal face is chosen again below, before the
    // controls are drawn.
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    Label(cr, 6, kCaptionHeight / 2, TextOf(window), kCaptionText);
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // GetWindowRect gives screen coordinates, and this shift lets DrawControl use them unchanged.
    // For a window at (100, 50) a control at (110, 60) lands at (10, 30), below the caption.
    cairo_translate(cr, -w.left, -w.top + kCaptionHeight);
    for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        // Hidden controls are skipped, so the picture holds just what the panel shows at this
        // moment.
        if (IsWindowVisible(c) && GetWindowRect(c, &r)) {
            DrawControl(cr, window, c, r);
        }
    }
    cairo_surface_flush(surface.get());
    // Cairo hands back an error object instead of null when a surface cannot be made, and drawing
    // on it does nothing. Such a failure therefore shows up in this status, together with failures
    // to write the file.
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = WriteFailure(file, cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace ostra::hostapp
