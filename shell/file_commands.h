// file_commands.h — copying, deleting, viewing and editing files, and the help text.
#pragma once

namespace zeb {

class DirectoryWindow;

void CopyFiles(DirectoryWindow& window);    // cmCopyFiles
void DeleteFiles(DirectoryWindow& window);  // cmDeleteFiles
void ViewFile(DirectoryWindow& window);     // cmViewFile
void EditFile(DirectoryWindow& window);     // cmEditFile
void ShowHelp();                            // cmHelp

}  // namespace zeb
