// self_extractor.h — the self-extractor XTK.OVL: finds the archive behind its own program
// image, asks once, and unpacks every entry with its stored path into a target directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb {

inline constexpr std::string_view kSfxBanner =
    "                --- Selbstentpackendes Archiv ---      ";
inline constexpr std::string_view kSfxHolds = "   Dieses Archiv enth\x84lt: ";
inline constexpr std::string_view kSfxFilesOf = " Datei(en) von ";
inline constexpr std::string_view kSfxBytes =
    " Bytes Gr\x94\xE1"
    "e!";
inline constexpr std::string_view kSfxQuestion = "Soll Entpackt werden J/n:";
// Asked once, before unpacking, when the archive holds entries packed with a password.
inline constexpr std::string_view kSfxPassword = "Passwort f\x81r gesch\x81tzte Dateien: ";
inline constexpr std::string_view kSfxTitle = " Entpacken von ";
inline constexpr std::string_view kSfxNotEnoughMemory = " Nicht genug Speicher ";
inline constexpr std::string_view kSfxArchivePrefix = " Archiv: ";
inline constexpr std::string_view kSfxIsDamaged = " ist zerst\x94rt";  // after the archive's name
inline constexpr std::string_view kSfxCrcOk = "CRC OK";
inline constexpr std::string_view kSfxCrcError =
    "CRC-Fehler, Datei wird \x81"
    "bersprungen.";
inline constexpr std::string_view kSfxRefused =
    "Unzul\x84ssiger Name oder Pfad, \x81"
    "bersprungen.";
inline constexpr std::string_view kSfxAnyKey = "Beliebige Taste f\x81r Ende ";
// Said on stdout when memory runs out.
inline constexpr std::string_view kSfxOutOfMemory = "Nicht genug Speicher ";
inline constexpr int kSfxAnyKeyColor = 135;  // blinking light grey on black

// The answer to the question: "J", "j" or an empty line mean yes.
bool MeansYes(std::string_view line);

// The whole run from the program's parameters (the optional target directory). Returns the
// exit code; fatal paths end the program themselves.
int RunSelfExtractor(const std::vector<std::string>& parameters);

}  // namespace zeb
