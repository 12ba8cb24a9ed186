// archive_commands.h — the archive commands: packing and extracting through a request for the
// engine, and deleting entries in the shell itself.
#pragma once

namespace zeb {

class ArchiveWindow;

void addToArchive();            // cmAddToArchive
void makeMva();                 // cmMakeMva
void makeSea();                 // cmMakeSea
void freshenArchive();          // cmFreshen
void updateArchive();           // cmUpdate
void extractEntries();          // cmExtract
void extractEntriesWithPath();  // cmExtractWithPath
void extractMva();              // cmExtractMva
void testEntries();             // cmTest
void deleteInArchive(ArchiveWindow& window);  // cmDeleteInArchive

}  // namespace zeb
