// file_dialog.h — the file dialog and the change-directory dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zeb::tui {

// Texts of the file dialog (code page 437).
inline constexpr std::string_view kFilesLabel = "~D~ateien";
inline constexpr std::string_view kOkButtonText = "~O~K";
inline constexpr std::string_view kCancelButtonText = "Abbruch";
inline constexpr std::string_view kInvalidFileNameText = "Ung\x81ltiger Dateiname.";

// Asks for a file: an input line under inputLabel with the history list historyId, the files
// of the directory matching the wildcard and its subdirectories (with "..\" for the parent) to
// pick from. Choosing a directory (or typing one, or a drive, and OK) moves there; typing a
// wildcard and OK lists with it. OK on a name returns its full DOS path (the file need not
// exist); Cancel returns nothing. The process's current directory is not changed.
std::optional<std::string> fileDialog(std::string_view wildcard, std::string_view title,
                                      std::string_view inputLabel, int historyId);

// Texts of the change-directory dialog.
inline constexpr std::string_view kChangeDirTitle = "Verzeichnis wechseln";
inline constexpr std::string_view kDirectoryNameLabel = "~V~erzeichnisname";
inline constexpr std::string_view kDirectoryTreeLabel = "Verzeichnis-~B~aum";
inline constexpr std::string_view kChangeDirOkText = "O~K~";
inline constexpr std::string_view kChangeDirChdirText = "~W~echseln";
inline constexpr std::string_view kChangeDirRevertText =
    "~Z~ur\x81"
    "ck";
inline constexpr std::string_view kChangeDirHelpText = "Hilfe";
inline constexpr std::string_view kInvalidDirectoryText = "Ung\x81ltiges Verzeichnis";

// Shows the directory tree of the current drive: the path from the root down to the shown
// directory and its subdirectories. "~W~echseln" (or Space / double click on a tree row) shows
// the directory named in the input line; "~Z~urück" goes back to the current directory. OK
// changes drive and directory (os::ChangeDirectory) to the input line's directory; an invalid
// one gives an error box and the dialog stays. Returns false when cancelled (nothing changed).
bool changeDirDialog(int historyId = 0);

}  // namespace zeb::tui
