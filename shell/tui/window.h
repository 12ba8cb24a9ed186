// window.h — framed windows with title, number and frame flags; scroll bars.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/tui/view.h"

namespace zeb::tui {

// Frame flags of a window.
constexpr uint8_t kFrameMovable = 0x01;   // dragged by its top frame line
constexpr uint8_t kFrameClosable = 0x04;  // close icon "[■]" at the top left, issues cmClose

constexpr int kNoWindowNumber = 0;

// A framed group. Children are placed in window coordinates: (0,0) is the frame's corner, so
// the interior starts at (1,1). The frame is double while the window is focused.
class Window : public Group {
  public:
    Window(Rect bounds, std::string title, int number = kNoWindowNumber);

    bool HandleEvent(Event& event) override;

    // Closes the window: takes it out of its owner and deletes it (this is gone afterwards).
    // onClose runs first.
    virtual void close();

    std::string title;
    int number = kNoWindowNumber;
    uint8_t frameFlags = kFrameMovable | kFrameClosable;
    Scheme windowScheme = Scheme::Blue;
    std::function<void(Window&)> onClose;

  protected:
    void DrawBackground(Canvas& canvas) override;
    void DrawFrame(Canvas& canvas);

  private:
    bool dragging_ = false;
    Point dragOffset_;
};

// A scroll bar: one column (vertical) or one row (horizontal) with arrows, a track and a
// thumb. A change by the mouse calls onChange; setParams (from the scrolled view) does not.
class ScrollBar : public View {
  public:
    explicit ScrollBar(Rect bounds);

    void Draw(Canvas& canvas) override;
    bool HandleEvent(Event& event) override;

    bool Vertical() const { return Height() > 1 || Width() == 1; }
    int value() const { return value_; }
    void SetValue(int value);
    // Sets range and steps; the value is clamped into the range.
    void SetParams(int value, int minimum, int maximum, int pageStep, int arrowStep);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }

    std::function<void(int)> onChange;

  private:
    int ThumbPosition() const;
    int TrackLength() const;
    int value_ = 0, min_ = 0, max_ = 0, pageStep_ = 1, arrowStep_ = 1;
    bool dragging_ = false;
};

}  // namespace zeb::tui
