// terminal_render.h — turns the screen model into terminal output, redrawing changed cells only.
#pragma once

#include <string>

#include "os/keyboard.h"
#include "os/screen.h"

namespace zeb::os {

// Where the 80x25 screen stands on a larger terminal: the cells before its first column and
// above its first row.
struct ScreenOrigin {
    int column = 0, row = 0;
    bool operator==(const ScreenOrigin&) const = default;
};
// Centred (an odd cell left over goes to the right and bottom), or the top left corner.
ScreenOrigin OriginFor(int terminalColumns, int terminalRows, bool centred);
// Turns a mouse report in terminal cells into screen cells. False for a press or wheel outside
// the screen, which is dropped; a release or drag outside is moved to the nearest edge cell.
bool MouseToScreen(MouseEvent& mouse, ScreenOrigin origin);

// Remembers what the terminal shows. Render returns the bytes that bring the terminal to the
// given cells and cursor: cursor moves, one SGR per run of equal attributes (reset first, DOS
// colour order mapped to ANSI, blink as SGR 5), UTF-8 for code page 437.
class TerminalRenderer {
  public:
    std::string Render(const Cell (&cells)[kScreenRows][kScreenColumns], int cursorColumn,
                       int cursorRow, bool cursorVisible);
    // The next Render clears the terminal and draws every cell.
    void Invalidate() { known_ = false; }
    // Moves the screen on the terminal; the next Render draws it there in full.
    void SetOrigin(ScreenOrigin origin);

  private:
    ScreenOrigin origin_;
    Cell shown_[kScreenRows][kScreenColumns];
    bool known_ = false;  // shown_ holds what the terminal shows
    int attr_ = -1;
    int cursorColumn_ = -1, cursorRow_ = -1;
    bool cursorVisible_ = false;
};

}  // namespace zeb::os
