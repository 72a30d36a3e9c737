/*
 * Draws a sketch of the scene twice on one cairo image, from the front and from above, and saves
 * it as PNG. PointsOf gathers the points to be shown, and Fit derives each View's centre and scale
 * from them. RenderSketch then gives both views the smaller scale before DrawView maps world
 * positions to pixels through View::X and View::Y. Fit must therefore run before any drawing.
 * World lengths are centimetres, while line widths and text sizes are pixels.
 */
#include "tools/ostra-host/Render.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "tools/ostra-host/CairoDrawing.h"
#include "tools/ostra-host/PngWriter.h"

namespace ostra::hostapp {

namespace {

// Pixels kept free above the views for their titles, and below for the time and the legend.
constexpr double kHeaderHeight = 36;
constexpr double kFooterHeight = 28;
constexpr double kMinimumSpan = 220.0;  // cm shown at least, so a lone node is not a blur

constexpr Colour kBackground = {0.97, 0.97, 0.95};
constexpr Colour kGrid = {0.86, 0.86, 0.84};
// Also used for the grid's labels and the frame around each view.
constexpr Colour kGround = {0.55, 0.52, 0.45};
constexpr Colour kText = {0.15, 0.15, 0.15};
// The legend in RenderSketch calls the left side blue and the right side red, so these two colours
// and that text must change together.
constexpr Colour kLeft = {0.13, 0.36, 0.80};
constexpr Colour kRight = {0.80, 0.20, 0.14};
constexpr Colour kCentre = {0.22, 0.22, 0.22};
constexpr Colour kMark = {0.10, 0.55, 0.25};

const Colour& ColourOf(Side side) {
    return side == Side::Left ? kLeft : side == Side::Right ? kRight : kCentre;
}

// One view: which two world axes go right and up on the screen, and where they land.
struct View {
    const char* title;
    // Choosing the axes by function lets the same drawing code serve both views.
    std::function<double(const WorldPoint&)> right, up;
    double left, top, width, height;  // the view's area in the picture
    // Set by Fit: scale is pixels per centimetre, and the two centres are the world position shown
    // in the middle of the area.
    double scale = 1, centreRight = 0, centreUp = 0;

    double X(const WorldPoint& p) const {
        // With left 16, width 616, centre 0 and scale 2, a point at 50 cm lands at 16 + 308 + 100
        // = 424.
        return left + width / 2 + (right(p) - centreRight) * scale;
    }
    // Subtracted because pixel rows count downwards while world heights count upwards.
    double Y(const WorldPoint& p) const { return top + height / 2 - (up(p) - centreUp) * scale; }
};

// Every point the picture must hold.
std::vector<WorldPoint> PointsOf(const Sketch& sketch) {
    std::vector<WorldPoint> out;
    for (const SketchFigure& f : sketch.figures) {
        for (const SketchBone& b : f.bones) {
            out.push_back(b.from);
            out.push_back(b.to);
        }
        if (f.hasHead) {
            // The top of the head, so that the circle is not cut off in the front view. Seen from
            // above, this point coincides with the head's centre.
            out.push_back({f.head.x, f.head.y, f.head.z + f.headRadius});
        }
    }
    for (const SketchMark& m : sketch.marks) {
        // Only the node's position counts; the tip of its axis line is not measured and may be
        // clipped.
        out.push_back(m.at);
    }
    return out;
}

// Fits the view around the points, keeping the ground in sight in the front view.
void Fit(View& v, std::vector<WorldPoint> points, bool withGround) {
    if (withGround) {
        // The origin brings height 0 into the range. The points were passed by value, so the
        // caller's list stays as it was for the other view.
        points.push_back({0, 0, 0});
    }
    // Without points these zeros remain, and the view is centred on the origin at the minimum
    // span.
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
        const double a = v.right(points[i]), b = v.up(points[i]);
        // The first point sets both limits, so the starting zeros do not stretch the range.
        lo[0] = i ? std::min(lo[0], a) : a, hi[0] = i ? std::max(hi[0], a) : a;
        lo[1] = i ? std::min(lo[1], b) : b, hi[1] = i ? std::max(hi[1], b) : b;
    }
    v.centreRight = (lo[0] + hi[0]) / 2;
    v.centreUp = (lo[1] + hi[1]) / 2;
    // The factor leaves a margin around the points, and the minimum also prevents division by zero
    // for a single point. A figure 180 cm tall and 60 wide is given 264 cm each way; in a 616 by
    // 600 area the scale is the smaller of 2.33 and 2.27.
    const double spanRight = std::max(hi[0] - lo[0], kMinimumSpan) * 1.2;
    const double spanUp = std::max(hi[1] - lo[1], kMinimumSpan) * 1.2;
    v.scale = std::min(v.width / spanRight, v.height / spanUp);
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& text,
          bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    // The position is the left end of the text's baseline, not its top corner.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Grid lines every so many centimetres, labelled along the view's lower and left edges.
void DrawGrid(cairo_t* cr, const View& v, bool groundLine) {
    const double cmAcross = v.width / v.scale;
    // The width decides the spacing for both axes, so the cells are square. At 2.27 pixels per
    // centimetre, 616 pixels span about 271 cm and the lines are 50 cm apart.
    const double step = cmAcross > 1200 ? 200 : cmAcross > 600 ? 100 : 50;
    // A cairo clip can only be narrowed, so the saved state is what brings the full picture back
    // afterwards.
    cairo_save(cr);
    cairo_rectangle(cr, v.left, v.top, v.width, v.height);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    // The world positions at the view's left and lower edges.
    const double r0 = v.centreRight - v.width / 2 / v.scale;
    const double u0 = v.centreUp - v.height / 2 / v.scale;
    for (int axis = 0; axis < 2; ++axis) {
        const double from = axis == 0 ? r0 : u0;
        const double span = axis == 0 ? v.width / v.scale : v.height / v.scale;
        // Starts at the first multiple of step inside the view: from -135.5 with step 50 that is
        // -100. Lines thus fall on round values whatever the centre is.
        for (double w = std::ceil(from / step) * step; w <= from + span; w += step) {
            double sx0, sy0, sx1, sy1;
            if (axis == 0) {
                sx0 = sx1 = v.left + v.width / 2 + (w - v.centreRight) * v.scale;
                sy0 = v.top, sy1 = v.top + v.height;
            } else {
                sy0 = sy1 = v.top + v.height / 2 - (w - v.centreUp) * v.scale;
                sx0 = v.left, sx1 = v.left + v.width;
            }
            // Only the front view asks for this line, at height 0. The tolerance allows for w
            // being a floating-point sum.
            const bool ground = groundLine && axis == 1 && std::fabs(w) < 1e-6;
            Use(cr, ground ? kGround : kGrid);
            cairo_set_line_width(cr, ground ? 2.5 : 1);
            cairo_move_to(cr, sx0, sy0);
            cairo_line_to(cr, sx1, sy1);
            cairo_stroke(cr);
            char label[32];
            std::snprintf(label, sizeof label, "%.0f", w);
            Use(cr, kGround);
            // Labels that would run over the view's edge are left out.
            if (axis == 0 && sx0 + 32 < v.left + v.width) {
                Text(cr, sx0 + 3, v.top + v.height - 4, 10, label);
            } else if (axis == 1 && sy0 - 14 > v.top && sy0 + 16 < v.top + v.height) {
                Text(cr, v.left + 3, sy0 - 3, 10, label);
            }
        }
    }
    cairo_restore(cr);
}

void DrawView(cairo_t* cr, const Sketch& sketch, const View& v, bool front) {
    // Cairo paints over what is already there, so the order here decides what stays visible: grid,
    // then figures, then marks.
    DrawGrid(cr, v, front);
    cairo_save(cr);
    cairo_rectangle(cr, v.left, v.top, v.width, v.height);
    cairo_clip(cr);
    // Round ends fill the notch where two bones meet at an angle.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const SketchFigure& f : sketch.figures) {
        // The far side first, so the near side's bones lie on top.
        for (Side pass : {Side::Right, Side::Centre, Side::Left}) {
            for (const SketchBone& b : f.bones) {
                if (b.side != pass) {
                    continue;
                }
                Use(cr, ColourOf(b.side));
                cairo_set_line_width(cr, 4.5);
                cairo_move_to(cr, v.X(b.from), v.Y(b.from));
                cairo_line_to(cr, v.X(b.to), v.Y(b.to));
                cairo_stroke(cr);
            }
        }
        Use(cr, kText);
        for (const WorldPoint& j : f.joints) {
            // The dots keep the same pixel size at every scale, unlike the head, whose radius is
            // multiplied by the scale below.
            cairo_arc(cr, v.X(j), v.Y(j), 2.5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        if (f.hasHead) {
            Use(cr, kCentre);
            cairo_set_line_width(cr, 3);
            cairo_arc(cr, v.X(f.head), v.Y(f.head), f.headRadius * v.scale, 0, 2 * M_PI);
            cairo_stroke(cr);
        }
        // The name goes just above the head circle, or 12 pixels above the root when there is no
        // head.
        const WorldPoint label = f.hasHead ? f.head : f.root;
        const double lift = f.hasHead ? f.headRadius * v.scale + 8 : 12;
        Use(cr, kText);
        Text(cr, v.X(label) + 10, v.Y(label) - lift, 13, f.name, true);
    }
    for (const SketchMark& m : sketch.marks) {
        const double x = v.X(m.at), y = v.Y(m.at);
        Use(cr, kMark);
        cairo_rectangle(cr, x - 5, y - 5, 10, 10);
        cairo_fill(cr);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, y);
        // The line shows how the node is turned. An axis pointing straight along the line of sight
        // shrinks to nothing and leaves only the square.
        cairo_line_to(cr, v.X(m.xAxisTip), v.Y(m.xAxisTip));
        cairo_stroke(cr);
        Use(cr, kText);
        Text(cr, x + 9, y - 8, 12, m.name);
    }
    // Must come before the title, which lies above the view's area and would be clipped away.
    cairo_restore(cr);

    Use(cr, kText);
    Text(cr, v.left + 4, v.top - 10, 15, v.title, true);
    cairo_set_line_width(cr, 1);
    Use(cr, kGround);
    cairo_rectangle(cr, v.left, v.top, v.width, v.height);
    cairo_stroke(cr);
}

}  // namespace

bool RenderSketch(const Sketch& sketch, const std::string& file, std::string* error) {
    ReleaseCairoCachesAtExit();
    // The deleters free the surface and the context on every return. The context is declared
    // second, so it is released first.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight),
        cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()),
                                                         cairo_destroy);
    cairo_t* cr = context.get();
    Use(cr, kBackground);
    cairo_paint(cr);

    // The layout fills the picture exactly: 16 + 616 + 16 + 616 + 16 = 1280 across, and 36 + 600 +
    // 16 + 28 = 680 down.
    const double gap = 16;
    const double viewWidth = (kPictureWidth - 3 * gap) / 2;
    const double viewHeight = kPictureHeight - kHeaderHeight - kFooterHeight - gap;
    // Front: seen from -y, the way the figure faces, +x to the right and z up.
    View front{"Front",
               [](const WorldPoint& p) { return p.x; },
               [](const WorldPoint& p) { return p.z; },
               gap,
               kHeaderHeight,
               viewWidth,
               viewHeight};
    // Top: seen from above, +x to the right and +y up, so the figure faces down the picture.
    View top{"Top",
             [](const WorldPoint& p) { return p.x; },
             [](const WorldPoint& p) { return p.y; },
             2 * gap + viewWidth,
             kHeaderHeight,
             viewWidth,
             viewHeight};
    const std::vector<WorldPoint> points = PointsOf(sketch);
    // Each call finds the largest scale that suits its own view. Taking the smaller of the two
    // afterwards keeps the points inside both, and the centres stay valid.
    Fit(front, points, true);
    Fit(top, points, false);
    // One scale for both, so that lengths compare across the views.
    front.scale = top.scale = std::min(front.scale, top.scale);
    DrawView(cr, sketch, front, true);
    DrawView(cr, sketch, top, false);

    char time[96];
    std::snprintf(time, sizeof time, "time %d ticks  (%.3f s)", static_cast<int>(sketch.time),
                  sketch.time / static_cast<double>(kTicksPerSecond));
    Use(cr, kText);
    Text(cr, gap, kPictureHeight - 9, 14, time, true);
    Text(cr, kPictureWidth - gap - 250, kPictureHeight - 9, 11,
         "grid in cm   blue: left side   red: right side");

    // Completes any pending drawing before the pixels are read for the file.
    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    // WriteFailure names a missing folder in preference to cairo's own message.
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = WriteFailure(file, cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool RenderScene(const std::string& file, TimeTicks t, std::string* error) {
    return RenderSketch(SketchScene(t), file, error);
}

// RenderUnavailable.cpp defines the same three functions with false here, so a build can link only
// one of the two files.
bool CanRender() {
    return true;
}

}  // namespace ostra::hostapp
