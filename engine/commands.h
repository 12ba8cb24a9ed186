// commands.h — the command procedures the engine dispatches to, one per command word, and the
// opening they share.
#pragma once

#include <string_view>

#include "engine/engine_state.h"

namespace zeb {

void RunAdd(EngineRun& run);         // "add"
void RunFreshen(EngineRun& run);     // "freshen"
void RunUpdate(EngineRun& run);      // "update"
void RunExtract(EngineRun& run);     // "extract", "extractpath" (extractWithoutPaths tells)
void RunCreateMva(EngineRun& run);   // "MVA"
void RunCreateSea(EngineRun& run);   // "SEA"
void RunExtractMva(EngineRun& run);  // "extractmva"
void RunTest(EngineRun& run);        // "test"

// Sets up the codec's memory for the command, then draws the progress window with the title
// text and the archive's display name, centred about column `centre`. When the memory is too
// short: "Nicht genug Speicher ", the archive closed, false.
bool StartCommand(EngineRun& run, bool packing, std::string_view title, int centre);

}  // namespace zeb
