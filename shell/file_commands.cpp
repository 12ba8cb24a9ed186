// file_commands.cpp — the file commands and help (not built yet: each does nothing).
#include "shell/file_commands.h"

#include "shell/directory_window.h"

namespace zeb {

void copyFiles(DirectoryWindow&) {}
void deleteFiles(DirectoryWindow&) {}
void viewFile(DirectoryWindow&) {}
void editFile(DirectoryWindow&) {}
void showHelp() {}

}  // namespace zeb
