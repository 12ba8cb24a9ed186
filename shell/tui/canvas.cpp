// canvas.cpp — clipped drawing into the screen model.
#include "shell/tui/canvas.h"

#include <algorithm>

#include "os/dos.h"
#include "os/screen.h"

namespace zeb::tui {

// Translates view coordinates to the screen model and drops every cell outside the clip rectangle.
// All drawing ends in put() or SetAttr(), which add the origin, and add 1 because the screen model
// counts from 1. A canvas holds only origin and clip, so a sub-canvas writes to the same screen.
// Rectangles that do not overlap intersect to zero width or height, never negative, and such a
// clip contains no point.
Rect Rect::Intersect(const Rect& o) const {
    Rect r{std::max(ax, o.ax), std::max(ay, o.ay), std::min(bx, o.bx), std::min(by, o.by)};
    if (r.bx < r.ax) r.bx = r.ax;
    if (r.by < r.ay) r.by = r.ay;
    return r;
}

Canvas::Canvas(Point origin, Rect clip)
    : origin_(origin), clip_(clip.Intersect({0, 0, os::kScreenColumns, os::kScreenRows})) {}

Canvas Canvas::screen() { return Canvas({0, 0}, {0, 0, os::kScreenColumns, os::kScreenRows}); }

bool Canvas::Visible(int x, int y) const { return clip_.contains({origin_.x + x, origin_.y + y}); }

void Canvas::put(int x, int y, uint8_t ch, uint8_t attr) {
    if (!Visible(x, y)) return;
    os::PutCell(origin_.x + x + 1, origin_.y + y + 1, os::Cell{ch, attr});
}

void Canvas::SetAttr(int x, int y, uint8_t attr) {
    if (!Visible(x, y)) return;
    os::Cell c = os::GetCell(origin_.x + x + 1, origin_.y + y + 1);
    c.attr = attr;
    os::PutCell(origin_.x + x + 1, origin_.y + y + 1, c);
}

void Canvas::Text(int x, int y, std::string_view text, uint8_t attr, int maxWidth) {
    const int n = maxWidth < 0 ? static_cast<int>(text.size())
                               : std::min(maxWidth, static_cast<int>(text.size()));
    for (int i = 0; i < n; ++i) put(x + i, y, static_cast<uint8_t>(text[i]), attr);
}

int Canvas::HotText(int x, int y, std::string_view text, uint8_t normal, uint8_t hot,
                    int maxWidth) {
    bool inHot = false;
    int cells = 0;
    for (char c : text) {
        if (c == '~') {
            inHot = !inHot;
            continue;
        }
        // Tildes are skipped before this test, so only drawn cells count towards maxWidth.
        if (maxWidth >= 0 && cells >= maxWidth) break;
        put(x + cells, y, static_cast<uint8_t>(c), inHot ? hot : normal);
        ++cells;
    }
    return cells;
}

void Canvas::fill(int x, int y, int width, int height, uint8_t ch, uint8_t attr) {
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) put(x + col, y + row, ch, attr);
}

void Canvas::Shade(int x, int y, int width, int height, uint8_t attr) {
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) SetAttr(x + col, y + row, attr);
}

Canvas Canvas::Sub(const Rect& bounds) const {
    const Rect abs = bounds.Moved(origin_.x, origin_.y);
    // The origin stays at the unclipped corner, even off the screen, so a partly hidden view keeps
    // its own coordinates. With origin (5, 5), bounds starting at (-2, 1) give origin (3, 6).
    return Canvas({abs.ax, abs.ay}, abs.Intersect(clip_));
}

int HotTextWidth(std::string_view text) {
    int n = 0;
    for (char c : text)
        if (c != '~') ++n;
    return n;
}

char HotLetter(std::string_view text) {
    const size_t p = text.find('~');
    // No tilde, or one at the very end, gives 0. "T~o~day" gives 'O'.
    if (p == std::string_view::npos || p + 1 >= text.size()) return 0;
    return os::DosUpper(text[p + 1]);
}

}  // namespace zeb::tui
