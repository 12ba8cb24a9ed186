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

// What every extracting command of the engine unpacks with: the command's codec memory, the
// archive, the request's target and password, and the volumes to follow; entries are written
// in place and their comments shown.
UnpackListJob EngineUnpackJob(const EngineRequest& request, CommandState& state, os::File& archive,
                              EntryOutput& output, VolumeSource& volumes);

// What the command word makes of "extract", "extractpath" and "test".
struct ExtractMode {
    bool withPaths = true;
    bool test = false;
};
inline constexpr ExtractMode kExtractWithoutPaths{false, false};
inline constexpr ExtractMode kExtractWithPaths{true, false};
inline constexpr ExtractMode kTestOnly{true, true};

// The extracting commands.
void RunExtractCommand(const EngineRequest& request, CommandFiles& files, ExtractMode mode);

}  // namespace zeb
