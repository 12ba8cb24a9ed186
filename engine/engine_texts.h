// engine_texts.h — the user texts of the engine RZEB.ovl, exact bytes in code page 437.
#pragma once

#include <array>
#include <string_view>

namespace zeb {

// Start-up, archive checks and the critical-error line.
inline constexpr std::string_view kIncorrectStart = " Incorect start of program!";
inline constexpr std::string_view kNotAnArchive = " ist kein ZEB-Archiv";
// After the archive's display name: another program rewrites it just now.
inline constexpr std::string_view kArchiveInUse =
    " wird gerade von einem anderen Programm ge\x84ndert";
inline constexpr std::string_view kCriticalChoice = "     (W)eiter (A)bbruch";
inline constexpr std::array<std::string_view, 16> kCriticalTexts = {
    "Diskette ist schreibgesch\x81tzt",
    "Unbekanntes ID",
    "Laufwerk nicht bereit",
    "Unbekannter Befehl",
    "Disk data Fehler",
    "Bad request structure length",
    "Disk seek error",
    "Unbekannter Mediatype",
    "Disketten-Sektor nicht gefunden",
    "Printer hat kein Papier",
    "Schreibfehler",
    "Lesefehler",
    "Unbekannter Fehler",
    "",  // 13 and 14 have no text of their own
    "",
    "Falsche Diskette",
};
inline constexpr std::string_view kOtherCriticalText = "I/O Fehler";

// Adding, updating and freshening.
inline constexpr std::string_view kAddingTitle = " Adding to ";
inline constexpr std::string_view kUpdatingTitle = " Updating ";
inline constexpr std::string_view kDestroyed = " zerst\x94rt";
inline constexpr std::string_view kCommentMissingAdd = "Datei %s wurde nicht gefunden.";
inline constexpr std::string_view kUserBreak = "User break";
inline constexpr std::string_view kDeleting = "Deleting ";
// "Datei C:\\X.TXT nicht gefunden": an archive comment file that is not there.
inline constexpr std::string_view kFilePrefix = "Datei ";
inline constexpr std::string_view kNotFoundSuffix = " nicht gefunden";

// Extracting and testing.
inline constexpr std::string_view kNotEnoughMemory = "Nicht genug Speicher ";
inline constexpr std::string_view kExtractTitle = " Entpacke von ";
inline constexpr std::string_view kTestTitle = " Testing Integrity of ";
inline constexpr std::string_view kArchivePrefix = " Archiv ";
inline constexpr std::string_view kIsDamaged = " ist zerst\x94rt";
inline constexpr std::string_view kOverwriteQuestion =
    "Datei %s existiert. \x9A"
    "berschreiben J/N ?";
inline constexpr std::string_view kSkipped = "   Skiped";
inline constexpr std::string_view kCrcOk = "   CRC OK";
inline constexpr std::string_view kBadCrcExtract = "   Bad CRC! Datei wird nicht entpackt.";
inline constexpr std::string_view kBadCrcTest = "   Bad CRC!";
// An entry whose name or stored path could leave the target directory, or that DOS could not
// name, is not written; the command goes on with the next entry.
inline constexpr std::string_view kRefusedEntry =
    "   Unzul\x84ssiger Name oder Pfad, nicht entpackt.";
// When entries failed their check, were damaged, refused or skipped, the command ends with a
// line of how many in the working window and waits for a key, so the result is seen.
inline constexpr std::string_view kTestProblems = "%d von %d Dateien fehlerhaft!";
inline constexpr std::string_view kExtractProblems = "%d von %d Dateien nicht entpackt!";
inline constexpr std::string_view kAnyKeyToContinue = "Beliebige Taste f\x81r weiter ";

// Self-extracting archives.
inline constexpr std::string_view kSeaTitle = " Erstelle SFX archiv ";

// Volume sets.
inline constexpr std::string_view kNextDiskPacking =
    "N\x84"
    "chste Diskette %s       Return f\x81r weiter ";
inline constexpr std::string_view kNextDiskExtracting =
    "N\x84"
    "chste Diskette %s  und Return f\x81r weiter ";
inline constexpr std::string_view kFirstDiskTooSmall =
    "Nicht genug Speicherplatz auf der Diskette frei.";
inline constexpr std::string_view kMvaTitle = " Erstelle multiple volume archiv ";
inline constexpr std::string_view kCrcOkMva = "CRC OK";
inline constexpr std::string_view kBadCrcMva = "Bad CRC! Datei wird nicht entpackt.";
// Before a volume's display name when its continuation header is damaged.
inline constexpr std::string_view kVolumePrefix = "Archiv ";

// The progress window.
inline constexpr std::string_view kTitleLine = " ZEB Datei-Archivierer";
inline constexpr std::string_view kSelectedLabel = " Gew\x84hlt ";
inline constexpr std::string_view kProgressLabel = " Fortschritt ";
inline constexpr std::string_view kScale = "0%       25%       50%       75%     100%";
inline constexpr std::string_view kEscHelp = " Esc Abbruch       ";
inline constexpr std::array<std::string_view, 5> kMethodTexts = {
    "Methode: Super Fast Komp.", "Methode: Schnelle Komp.", "Methode: LessMem Komp.",
    "Methode: Normal Komp.",     "Methode: Max Komp.",
};
inline constexpr std::string_view kSelectedFilesLabel = "Dateien:";
inline constexpr std::string_view kFileCountLabel = "Datei:";
inline constexpr std::string_view kBytesLabel = "Bytes:";
}  // namespace zeb
