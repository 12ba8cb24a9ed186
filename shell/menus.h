// menus.h — the menu bar and the status line, built from the command table.
#pragma once

#include <memory>

#include "shell/command_table.h"
#include "shell/tui/menu.h"
#include "shell/tui/status_line.h"

namespace zeb {

// The framework's key of a command-table key.
tui::Key FrameworkKey(const KeySpec& key);

// The top row: six submenus with their items, key texts, keys and help contexts.
std::unique_ptr<tui::MenuBar> BuildMenuBar();
// The bottom row: the keys of contexts 0, 138 and 150, then one hint per help context.
std::unique_ptr<tui::StatusLine> BuildStatusLine();

}  // namespace zeb
