// canvas.h — drawing into the screen model, translated to a view and clipped to its bounds.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb::tui {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle from (ax, ay) to (bx, by), the far edges excluded, as every bound of a view.
struct Rect {
    int ax = 0, ay = 0, bx = 0, by = 0;
    int Width() const { return bx - ax; }
    int Height() const { return by - ay; }
    bool empty() const { return bx <= ax || by <= ay; }
    bool contains(Point p) const { return p.x >= ax && p.x < bx && p.y >= ay && p.y < by; }
    Rect Intersect(const Rect& o) const;
    Rect Moved(int dx, int dy) const { return {ax + dx, ay + dy, bx + dx, by + dy}; }
    bool operator==(const Rect&) const = default;
};

// Coordinates are the view's own (0,0 = its top-left cell); the screen model is written at
// origin + (x, y) unless the cell lies outside the clip rectangle (screen coordinates,
// 0-based, 80x25).
class Canvas {
  public:
    Canvas(Point origin, Rect clip);
    static Canvas screen();  // the whole screen, origin 0,0

    void put(int x, int y, uint8_t ch, uint8_t attr);
    void SetAttr(int x, int y, uint8_t attr);  // keeps the character
    // Writes text (code page 437); at most maxWidth cells when maxWidth >= 0.
    void Text(int x, int y, std::string_view text, uint8_t attr, int maxWidth = -1);
    // Writes text whose "~" toggles between normal and hot attribute ("~O~K"). Returns cells.
    int HotText(int x, int y, std::string_view text, uint8_t normal, uint8_t hot,
                int maxWidth = -1);
    void fill(int x, int y, int width, int height, uint8_t ch, uint8_t attr);
    // Darkens the cells (shadow), keeping their characters.
    void Shade(int x, int y, int width, int height, uint8_t attr);

    // A canvas for a part at bounds (in this canvas's coordinates), clipped to both.
    Canvas Sub(const Rect& bounds) const;
    Point Origin() const { return origin_; }
    Rect Clip() const { return clip_; }

  private:
    bool Visible(int x, int y) const;
    Point origin_;
    Rect clip_;
};

// Width of a "~"-marked text without the tildes.
int HotTextWidth(std::string_view text);
// The hot letter of a "~"-marked text (upper case), or 0.
char HotLetter(std::string_view text);

}  // namespace zeb::tui
