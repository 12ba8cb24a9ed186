// print_commands.h — the Print menu: directory contents, archive contents, a comment.
#pragma once

namespace zeb {

class ArchiveWindow;
class DirectoryWindow;
class ListWindow;

void printDirectory(DirectoryWindow& window);  // cmPrintDirectory
void printArchive(ArchiveWindow& window);      // cmPrintArchive
void printComment(ListWindow& window);         // cmPrintComment

}  // namespace zeb
