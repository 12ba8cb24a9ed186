// terminal_render.h — turns the screen model into terminal output, redrawing changed cells only.
#pragma once

#include <string>

#include "os/screen.h"

namespace zeb::os {

// Remembers what the terminal shows. Render returns the bytes that bring the terminal to the
// given cells and cursor: cursor moves, one SGR per run of equal attributes (reset first, DOS
// colour order mapped to ANSI, blink as SGR 5), UTF-8 for code page 437.
class TerminalRenderer {
  public:
    std::string Render(const Cell (&cells)[kScreenRows][kScreenColumns], int cursorColumn,
                       int cursorRow, bool cursorVisible);
    // The next Render clears the terminal and draws every cell.
    void Invalidate() { known_ = false; }

  private:
    Cell shown_[kScreenRows][kScreenColumns];
    bool known_ = false;  // shown_ holds what the terminal shows
    int attr_ = -1;
    int cursorColumn_ = -1, cursorRow_ = -1;
    bool cursorVisible_ = false;
};

}  // namespace zeb::os
