// screen_backend.h — what a screen backend provides to the screen model and the keyboard.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "os/keyboard.h"
#include "os/screen.h"

namespace zeb::os {

class ScreenBackend {
  public:
    virtual ~ScreenBackend() = default;
    // Shows the model (cells, cursor position and visibility).
    virtual void Present(const Cell (&cells)[kScreenRows][kScreenColumns], int cursorColumn,
                         int cursorRow, bool cursorVisible) = 0;
    // The next input event, waiting at most timeoutMs (-1 forever). Headless: when input has
    // ended and the call would wait (timeoutMs not 0), the program ends (exit code 1, message
    // on stderr).
    virtual std::optional<InputEvent> NextEvent(int timeoutMs) = 0;
    virtual void Bell() = 0;
    virtual void Restore() = 0;  // leave the terminal as it was
};

// The terminal backend when stdin and stdout are terminals, otherwise the headless one.
// A terminal smaller than 80x25 ends the program with a clear message (exit code 1).
void InstallScreenBackend();
void SetScreenBackend(std::unique_ptr<ScreenBackend> backend);
ScreenBackend& CurrentScreenBackend();

}  // namespace zeb::os
