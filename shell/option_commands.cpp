// option_commands.cpp — the Options menu (not built yet: each does nothing).
#include "shell/option_commands.h"

#include "shell/directory_window.h"

namespace zeb {

void preferences() {}
void sortOrder() {}
void setPassword() {}
void setFileMask(DirectoryWindow&) {}
void saveSettings() {}

}  // namespace zeb
