// extract_command.h — "extract", "extractpath" and "test": unpack the listed entries of an
// archive into the target directory, or check them without writing.
#pragma once

#include <string_view>

#include "archive/unpack_list.h"
#include "engine/engine_state.h"

namespace zeb {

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
inline constexpr int kStatusLineColor = 140;  // blinking light red on black
// When entries failed their check, were damaged, refused or skipped, the command ends with a
// line of how many in the working window and waits for a key, so the result is seen.
inline constexpr std::string_view kTestProblems = "%d von %d Dateien fehlerhaft!";
inline constexpr std::string_view kExtractProblems = "%d von %d Dateien nicht entpackt!";
inline constexpr std::string_view kAnyKeyToContinue = "Beliebige Taste f\x81r weiter ";
inline constexpr int kAnyKeyColor = 135;  // blinking light grey on black

// The entries of an extracting command: how many it was to handle, and how many of them
// did not come out whole (failed check, damage, refused, skipped, not reached after damage).
struct EntryTally {
    int entries = 0;
    int problems = 0;
};
// With problems: the summary line in the working window, the key prompt on the status line,
// and a wait for a key. Without: nothing.
void ShowProblems(ProgressWindow& progress, const EntryTally& tally, bool testing);

// What every extracting command of the engine unpacks with: the run's codec, archive, target,
// password and the volumes to follow; entries are written in place and their comments shown.
UnpackListJob EngineUnpackJob(EngineRun& run, EntryOutput& output, VolumeSource& volumes);

// The extracting commands; "extract" and "extractpath" differ in run.extractWithoutPaths.
void RunExtractCommand(EngineRun& run);

}  // namespace zeb
