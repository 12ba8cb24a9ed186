// archive_commands.h — the archive commands: packing and extracting through a request for the
// engine, deleting entries in the shell itself, and the dialogs and helpers they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/files.h"
#include "shell/command_texts.h"

namespace zeb {

class ArchiveWindow;

void AddToArchive();                          // cmAddToArchive
void MakeMva();                               // cmMakeMva
void MakeSea();                               // cmMakeSea
void FreshenArchive();                        // cmFreshen
void UpdateArchive();                         // cmUpdate
void ExtractEntries();                        // cmExtract
void ExtractEntriesWithPath();                // cmExtractWithPath
void ExtractMva();                            // cmExtractMva
void TestEntries();                           // cmTest
void deleteInArchive(ArchiveWindow& window);  // cmDeleteInArchive

// The file dialog for an archive name: a full path, or nothing when cancelled.
std::optional<std::string> askArchiveName(std::string_view wildcard, std::string_view title);
// "Where to put files": a reachable directory as a full path (the current directory for an
// empty or blank input), which also becomes targetDirectory; nothing when cancelled. An
// unreachable one shows notFoundText and asks again.
std::optional<std::string> askTargetDirectory(std::string_view notFoundText = kTargetNotFound);
// "Set Password"; askPasswordIfNeeded runs it when protected entries were seen and no password
// is set.
void askPassword();
void askPasswordIfNeeded();

// Copies a file with its time stamp and attributes (32768 bytes at a time). An existing target
// is replaced through a new file beside it, so that a target that is the source itself stays
// intact. I/O errors end the program, a short write is a full disk.
void copyFile(std::string_view source, std::string_view target);

// Writes the list records after the state records of a request ("Erstelle Request Datei").
void writeFileList(os::File& request, const std::vector<std::string>& list);

}  // namespace zeb
