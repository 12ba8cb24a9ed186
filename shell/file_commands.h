// file_commands.h — copying, deleting, viewing and editing files, and the help text.
#pragma once

namespace zeb {

class DirectoryWindow;

void copyFiles(DirectoryWindow& window);    // cmCopyFiles
void deleteFiles(DirectoryWindow& window);  // cmDeleteFiles
void viewFile(DirectoryWindow& window);     // cmViewFile
void editFile(DirectoryWindow& window);     // cmEditFile
void showHelp();                            // cmHelp

}  // namespace zeb
