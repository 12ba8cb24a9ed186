// window.cpp — framed windows and scroll bars.
#include "shell/tui/window.h"

#include <algorithm>

#include "shell/tui/application.h"

namespace zeb::tui {

namespace {

// Draws framed windows and scroll bars and handles their mouse actions. A window paints its frame
// before its children, so views placed on the border, such as scroll bars, cover it. Dragging in
// both classes runs from a mouse press that sets dragging_ and captures the mouse, through moves,
// to the release that applies the last position. A scroll bar reports a changed value through
// onChange, while SetParams sets range and value silently for the view that owns the scroll
// position.
struct FrameChars {
    uint8_t topLeft, top, topRight, side, bottomLeft, bottomRight;
};
constexpr FrameChars kDouble{201, 205, 187, 186, 200, 188};
constexpr FrameChars kSingle{218, 196, 191, 179, 192, 217};

constexpr uint8_t kArrowUp = 30, kArrowDown = 31, kArrowLeft = 17, kArrowRight = 16;
constexpr uint8_t kTrack = 177, kThumb = 254;

}  // namespace

Window::Window(Rect bounds, std::string caption, int windowNumber)
    : Group(bounds), title(std::move(caption)), number(windowNumber) {
    // With these options a new window comes to the front and becomes current when it is inserted.
    options = kOptionSelectable | kOptionTopSelect | kOptionShadow;
}

void Window::DrawBackground(Canvas& canvas) {
    canvas.fill(0, 0, Width(), Height(), ' ', Colour(Role::Text));
    DrawFrame(canvas);
}

void Window::DrawFrame(Canvas& canvas) {
    const bool active = IsFocused();
    const FrameChars& f = active ? kDouble : kSingle;
    const uint8_t attr = Colour(active ? Role::FrameActive : Role::FramePassive);
    const int w = Width(), h = Height();
    canvas.put(0, 0, f.topLeft, attr);
    canvas.put(w - 1, 0, f.topRight, attr);
    canvas.put(0, h - 1, f.bottomLeft, attr);
    canvas.put(w - 1, h - 1, f.bottomRight, attr);
    for (int x = 1; x < w - 1; ++x) {
        canvas.put(x, 0, f.top, attr);
        canvas.put(x, h - 1, f.top, attr);
    }
    for (int y = 1; y < h - 1; ++y) {
        canvas.put(0, y, f.side, attr);
        canvas.put(w - 1, y, f.side, attr);
    }
    if (!title.empty()) {
        const std::string shown = " " + title + " ";
        // Six cells at each end stay free for the icon, the number and the corners. At w = 40
        // there is room for 28: a title of 10 becomes 12 with its blanks and starts at column 14.
        // A longer one is cut on the right.
        const int room = std::max(0, w - 12);
        const int len = std::min(static_cast<int>(shown.size()), room);
        canvas.Text((w - len) / 2, 0, shown, attr, len);
    }
    if (active && (frameFlags & kFrameClosable)) {
        const uint8_t icon = Colour(Role::FrameIcon);
        // HandleEvent tests the same columns 2..4 for a click on the icon, so both must change
        // together.
        canvas.put(2, 0, '[', attr);
        canvas.put(3, 0, kThumb, icon);
        canvas.put(4, 0, ']', attr);
    }
    // There is one cell for the number, so 10 and above are not shown.
    if (number > 0 && number < 10) canvas.put(w - 4, 0, static_cast<uint8_t>('0' + number), attr);
}

bool Window::HandleEvent(Event& event) {
    switch (event.kind) {
        case Event::Kind::CommandEvent:
            if (event.command == cmClose && (frameFlags & kFrameClosable)) {
                // close() may delete this window, so nothing after it may touch a member.
                close();
                return true;
            }
            return false;
        case Event::Kind::MouseDown: {
            const Point p = ToLocal(event.mouse.x, event.mouse.y);
            if (p.y != 0) return false;
            if ((frameFlags & kFrameClosable) && p.x >= 2 && p.x <= 4) {
                // Posted rather than closed here, so the window is not deleted in the middle of
                // its own mouse event.
                if (Application* app = application()) app->PostCommand(cmClose, this);
                return true;
            }
            if (frameFlags & kFrameMovable) {
                dragging_ = true;
                // The grabbed point within the window; taking it off the mouse position later
                // keeps that point under the pointer.
                dragOffset_ = p;
                if (Application* app = application()) app->CaptureMouse(this);
                return true;
            }
            return false;
        }
        case Event::Kind::MouseMove:
        case Event::Kind::MouseUp:
            if (!dragging_) return false;
            if (Owner() != nullptr) {
                const Point o = Owner()->ToLocal(event.mouse.x, event.mouse.y);
                // Two columns stay inside the owner on either side: a window 40 wide in an owner
                // 80 wide may have x from -38 to 78. The limits for y keep the title row inside,
                // so the window can be grabbed again.
                const int x = std::clamp(o.x - dragOffset_.x, -Width() + 2, Owner()->Width() - 2);
                const int y = std::clamp(o.y - dragOffset_.y, 0, Owner()->Height() - 1);
                MoveTo(x, y);
            }
            if (event.kind == Event::Kind::MouseUp) dragging_ = false;
            return true;
        default:
            return false;
    }
}

void Window::close() {
    // Runs while the window is still whole and still has its owner.
    if (onClose) onClose(*this);
    if (Owner() != nullptr) Owner()->remove(this);  // deletes this
}

ScrollBar::ScrollBar(Rect bounds) : View(bounds) {}

// Without the two arrow cells; it can be zero or less for a very short bar.
int ScrollBar::TrackLength() const { return (Vertical() ? Height() : Width()) - 2; }

int ScrollBar::ThumbPosition() const {
    const int track = TrackLength();
    if (max_ <= min_ || track <= 1) return 0;
    // Scales the value to the track, rounded to the nearest cell. For a range of 0..100 on 10
    // cells, 50 gives (50 * 9 + 50) / 100 = 5, and 100 gives 9. The product is formed in long long
    // so that large ranges do not overflow.
    return static_cast<int>(
        (static_cast<long long>(value_ - min_) * (track - 1) + (max_ - min_) / 2) / (max_ - min_));
}

void ScrollBar::Draw(Canvas& canvas) {
    const uint8_t page = Colour(Role::ScrollPage), ctl = Colour(Role::ScrollControls);
    const int len = TrackLength();
    const int thumb = ThumbPosition();
    if (Vertical()) {
        canvas.put(0, 0, kArrowUp, ctl);
        for (int i = 0; i < len; ++i) canvas.put(0, 1 + i, i == thumb ? kThumb : kTrack, page);
        canvas.put(0, Height() - 1, kArrowDown, ctl);
    } else {
        canvas.put(0, 0, kArrowLeft, ctl);
        for (int i = 0; i < len; ++i) canvas.put(1 + i, 0, i == thumb ? kThumb : kTrack, page);
        canvas.put(Width() - 1, 0, kArrowRight, ctl);
    }
}

void ScrollBar::SetValue(int value) {
    value = std::clamp(value, min_, std::max(min_, max_));
    // onChange reports real changes, so pressing an arrow at the end of the range has no effect.
    if (value == value_) return;
    value_ = value;
    if (onChange) onChange(value_);
}

// Does not call onChange: TextView calls this from ScrollTo, often while handling that very
// callback. A maximum below the minimum is raised to it, which keeps the clamp valid.
void ScrollBar::SetParams(int value, int minimum, int maximum, int pageStep, int arrowStep) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    pageStep_ = std::max(1, pageStep);
    arrowStep_ = std::max(1, arrowStep);
    value_ = std::clamp(value, min_, max_);
}

bool ScrollBar::HandleEvent(Event& event) {
    if (!event.IsMouse()) return false;
    if (event.kind == Event::Kind::WheelUp || event.kind == Event::Kind::WheelDown) {
        SetValue(value_ + (event.kind == Event::Kind::WheelUp ? -3 : 3) * arrowStep_);
        return true;
    }
    const Point p = ToLocal(event.mouse.x, event.mouse.y);
    const int pos = Vertical() ? p.y : p.x;
    const int len = TrackLength();
    if (event.kind == Event::Kind::MouseDown) {
        // Cell 0 and cell len + 1 are the arrows, with the track cells 1..len between them. Beside
        // the thumb a click moves by a page; on it, a drag begins.
        if (pos <= 0) {
            SetValue(value_ - arrowStep_);
        } else if (pos >= len + 1) {
            SetValue(value_ + arrowStep_);
        } else if (pos - 1 < ThumbPosition()) {
            SetValue(value_ - pageStep_);
        } else if (pos - 1 > ThumbPosition()) {
            SetValue(value_ + pageStep_);
        } else {
            dragging_ = true;
            if (Application* app = application()) app->CaptureMouse(this);
        }
        return true;
    }
    if (!dragging_) return false;
    // Guards the division by len - 1; a track of one cell has no positions to choose from.
    if (len > 1) {
        const int at = std::clamp(pos - 1, 0, len - 1);
        // The reverse of ThumbPosition, also rounded: with 10 track cells and 0..100, cell 5 gives
        // (500 + 4) / 9 = 56, and 56 puts the thumb back on cell 5.
        SetValue(min_ +
                 static_cast<int>((static_cast<long long>(at) * (max_ - min_) + (len - 1) / 2) /
                                  (len - 1)));
    }
    // Cleared after the value is set, so the place of release still counts.
    if (event.kind == Event::Kind::MouseUp) dragging_ = false;
    return true;
}

}  // namespace zeb::tui
