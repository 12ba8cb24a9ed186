// extract_command.h — "extract", "extractpath" and "test": unpack the listed entries of an
// archive into the target directory, or check them without writing.
#pragma once

#include <string_view>

#include "archive/unpack_list.h"
#include "engine/engine_state.h"
#include "engine/engine_texts.h"

namespace zeb {

inline constexpr int kStatusLineColor = 140;  // blinking light red on black
inline constexpr int kAnyKeyColor = 135;      // blinking light grey on black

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
