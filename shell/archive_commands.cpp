// archive_commands.cpp — the archive commands (not built yet: each does nothing).
#include "shell/archive_commands.h"

#include "shell/archive_window.h"

namespace zeb {

void addToArchive() {}
void makeMva() {}
void makeSea() {}
void freshenArchive() {}
void updateArchive() {}
void extractEntries() {}
void extractEntriesWithPath() {}
void extractMva() {}
void testEntries() {}
void deleteInArchive(ArchiveWindow&) {}

}  // namespace zeb
