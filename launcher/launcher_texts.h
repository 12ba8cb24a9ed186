// launcher_texts.h — the user texts of the launcher zeb, exact bytes in code page 437.
#pragma once

#include <string_view>

namespace zeb {

// Start-up checks and the end of a run.
inline constexpr std::string_view kEngineMissing =
    "Datei \"RZEB.ovl\" wurde nicht im ZEB-Verzeichnis gefunden!";
inline constexpr std::string_view kShellMissing =
    "Datei \"MZEB.ovl\" wurde nicht im ZEB-Verzeichnis gefunden!";
inline constexpr std::string_view kProgramDirectoryUnmapped =
    "Kein Laufwerk aus zebos.cnf enth\x84lt das ZEB-Verzeichnis!";
inline constexpr std::string_view kShellFailureHint1 =
    "Es gibt keine Protokolldatei: die Meldung dar\x81"
    "ber nennt den Grund.";
inline constexpr std::string_view kShellFailureHint2 =
    "Pr\x81"
    "fen Sie auch die Terminalgr\x94\xE1"
    "e (mindestens 80x25) und zebos.cnf im ZEB-Verzeichnis.";
inline constexpr std::string_view kTooLittleSpace = "Sorry, Sie haben zu wenig Speicher frei!";
inline constexpr std::string_view kAlreadyRunning =
    "ZEB l\x84uft bereits mit dem Arbeitsverzeichnis ";
inline constexpr std::string_view kExitBanner = "ZEB beendet.";

// "MZEB.ovl" endete 5-mal in Folge mit einem Fehler (Fehlercode 1)!
inline constexpr std::string_view kShellFailedPrefix = "\"MZEB.ovl\" endete ";
inline constexpr std::string_view kShellFailedTimes = "-mal in Folge mit einem Fehler (";
inline constexpr std::string_view kShellFailedSignal = "abgebrochen durch Signal ";
inline constexpr std::string_view kShellFailedCode = "Fehlercode ";
inline constexpr std::string_view kShellFailedEnd = ")!";

// Said on stdout when memory runs out.
inline constexpr std::string_view kLauncherNotEnoughMemory = "Nicht genug Speicher ";
}  // namespace zeb
