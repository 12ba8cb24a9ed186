// print_commands.cpp — the Print menu (not built yet: each does nothing).
#include "shell/print_commands.h"

#include "shell/archive_window.h"
#include "shell/directory_window.h"

namespace zeb {

void printDirectory(DirectoryWindow&) {}
void printArchive(ArchiveWindow&) {}
void printComment(ListWindow&) {}

}  // namespace zeb
