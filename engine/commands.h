// commands.h — the command procedures the engine dispatches to, one per command word.
#pragma once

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

}  // namespace zeb
