// print_commands.h — the Print menu: directory contents, archive contents, a comment.
//
// Plain text in code page 437 to the printer device (os/devices.h), each line ended by CR LF,
// no page control. Each command asks first whether the printer is ready.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb {

struct ArchiveTotals;
class ArchiveWindow;
class DirectoryWindow;
class ListWindow;

void PrintDirectory(DirectoryWindow& window);  // cmPrintDirectory
void PrintArchive(ArchiveWindow& window);      // cmPrintArchive
void PrintComment(ListWindow& window);         // cmPrintComment

// The printed text of a listing; the rows lose their marks (position 1 becomes a blank).
std::string DirectoryPrintout(std::string_view directory, std::vector<std::string>& rows);
std::string ArchivePrintout(std::string_view archiveName, std::vector<std::string>& rows,
                            const ArchiveTotals& totals);

}  // namespace zeb
