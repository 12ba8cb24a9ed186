// terminal_backend.h — the screen backend for a real terminal (stdin and stdout are terminals).
#pragma once

#include <memory>

#include "os/screen_backend.h"

namespace zeb::os {

// Raw mode, alternate screen, mouse reporting; restores the terminal on exit and on fatal
// signals. A terminal smaller than 80x25 ends the program with a message (exit code 1).
std::unique_ptr<ScreenBackend> MakeTerminalBackend();

}  // namespace zeb::os
