// shell_texts.h — the shell's user texts (code page 437, blanks kept) and their formatting.
#pragma once

#include <string_view>

namespace zeb {

// Start-up.
inline constexpr std::string_view kWrongCall = " Falscher Aufruf!";

// Window titles, fixed lines and parameter texts.
inline constexpr std::string_view kDirectoryTitle = "Inhaltsverzeichnis";
// The process and terminal tests wait for this text to know that the archive window is up, so a
// change here must be made there too.
inline constexpr std::string_view kArchiveTitle = "Archivinhalt";
inline constexpr std::string_view kDirectoryHeaderOne =
    " T Name     Ext     Size Attr   Date     Time  ";
// Two sets of columns side by side, each without Time.
inline constexpr std::string_view kDirectoryHeaderTwo =
    " T Name     Ext     Size Attr   Date     T Name     Ext     Size Attr   Date";
inline constexpr std::string_view kArchiveHeaderOne =
    " T Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS";
inline constexpr std::string_view kArchiveHeaderTwo =
    " T Name     Ext      Size Compressed    T Name     Ext      Size Compressed";

// Comes to 76 characters for paths of up to 70. FormatFields does not cut, so a longer path makes
// the line longer.
inline constexpr std::string_view kPathLine = "Path %-70s ";
// \x84 is the a-umlaut of code page 437. A hex escape runs on as long as hex digits follow; the h
// is none, so it ends in time.
inline constexpr std::string_view kDirectoryCounter =
    "              Gew\x84hlte Datei: %-5d           Gew\x84hlte Datei: %-9d";
// Ours: what is in force although nothing else shows it, on the bottom frame of the directory
// window (visible in archive mode too).
inline constexpr std::string_view kPasswordSetNote = " Passwort gesetzt ";
// The field has no width, so the note is as long as its mask requires: "*.TXT" gives " Dateimaske:
// *.TXT ".
inline constexpr std::string_view kFileMaskNote = " Dateimaske: %s ";
inline constexpr std::string_view kArchiveLine = "Archiv %-70s ";
// Both fields carry the same label, but the first is the number of marked entries and the second
// the sum of their sizes: 2 and 400 for entries of 100 and 300 bytes.
inline constexpr std::string_view kArchiveCounter =
    "           Gew\x84hlte Dateien: %-5d         Gew\x84hlte Dateien: %-9d";
// Tests match the start of this line blank by blank: 2 in %5d becomes four blanks and the digit,
// and 400 in %-9d gets six blanks behind it.
inline constexpr std::string_view kArchiveTotalsLine =
    " Total: %5d file(s)  Size: %-9d  Compessed: %-9d  Ratio: %5s";

// Messages of the directory window.
inline constexpr std::string_view kReadingDirectory = "Lese Verzeichnis";
inline constexpr std::string_view kDirectoryListFull =
    "Nicht gen\x81gend Speicher f\x81r die Eintragsliste";
inline constexpr std::string_view kAtDriveRoot = "  Du bist im Unterverzeichnis";
inline constexpr std::string_view kNotADirectory = " %-12s ist kein Verzeichnis";

// Messages of the archive window.
inline constexpr std::string_view kReadingArchive = "Lese Archiv";
inline constexpr std::string_view kArchiveListFull =
    "Nicht genug Speicher f\x81r die Eintragsliste";
// Differs from kNotAnArchive only in the hyphen and from kRestoredNotAnArchive only in the leading
// blank. The 12 columns fit a full DOS name, 8 + 1 + 3.
inline constexpr std::string_view kDirectoryIsNoArchive = " %-12s ist kein ZEB Archiv";
inline constexpr std::string_view kNotAnArchive = " %-12s ist kein ZEB-Archiv";
inline constexpr std::string_view kRestoredNotAnArchive = "%-12s ist kein ZEB Archiv";
inline constexpr std::string_view kNewerVersion = " ZEB %-3s oder h\x94her wird ben\x94tigt";
inline constexpr std::string_view kArchiveDamaged = " Archiv %-12s ist zerst\x94rt";
inline constexpr std::string_view kArchiveInUse =
    " Archiv %-12s wird gerade von einem anderen Programm ge\x84ndert";

// The change-directory dialog.
inline constexpr std::string_view kChangeDirTitle = "Verzeichnis wechseln";
// Tildes enclose the shortcut letter. Within this dialog the letters V, B, K, W and Z are all
// different; keep them so when changing a label.
inline constexpr std::string_view kChangeDirInput = "~V~erzeichnisname";
inline constexpr std::string_view kChangeDirTree = "Verzeichnis-~B~aum";
inline constexpr std::string_view kChangeDirOk = "O~K~";
inline constexpr std::string_view kChangeDirChange = "~W~echseln";
// The literal is split because c is a hex digit: unsplit, the escape would read on as \x81c, which
// does not fit a char. kCannotOpen is split before its f for the same reason.
inline constexpr std::string_view kChangeDirRevert =
    "~Z~ur\x81"
    "ck";
inline constexpr std::string_view kChangeDirHelp = "Hilfe";

// Selection dialogs.
inline constexpr std::string_view kOkButton = "~O~k";
inline constexpr std::string_view kCancelButton = "Cancel";
inline constexpr std::string_view kWildcardTitle = "Select per willcards";
inline constexpr std::string_view kWildcardLabel = "~W~illcards";
inline constexpr std::string_view kFromToTitle = "Select from ... to ...";
inline constexpr std::string_view kFromLabel = "~F~rom dd/mm/yy";
inline constexpr std::string_view kToLabel = "~T~o dd/mm/yy";
inline constexpr std::string_view kBeforeTitle = "Select before ...";
inline constexpr std::string_view kBeforeLabel = "~B~efore dd/mm/yy";
inline constexpr std::string_view kAfterTitle = "Select after ...";
inline constexpr std::string_view kAfterLabel = "~A~fter dd/mm/yy";
// Eight characters like the dd/mm/yy of the labels, with the slashes already in place and two
// blanks for each number.
inline constexpr std::string_view kEmptyDate = "  /  /  ";

// The viewer.
inline constexpr std::string_view kCannotOpen =
    "Kann %s nicht \x94"
    "ffnen.";
// Ours: a Ctrl+Z ended the text with more bytes behind it, and UTF-8 with characters code
// page 437 cannot show.
inline constexpr std::string_view kViewerStopped =
    "Anzeige endet nach %d von %d Bytes (Zeichen Strg+Z)";
inline constexpr std::string_view kViewerLossy =
    "Zeichen, die Codepage 437 nicht kennt, stehen als ?";

}  // namespace zeb
