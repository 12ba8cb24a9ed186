// commands.h — the command procedures the engine dispatches to, one per command word, and the
// opening they share.
#pragma once

#include <string_view>

#include "engine/engine_state.h"

namespace zeb {

// Every procedure reads the parsed request and works on the files start-up opened.
using CommandProcedure = void (*)(const EngineRequest& request, CommandFiles& files);

void RunAdd(const EngineRequest& request, CommandFiles& files);               // "add"
void RunFreshen(const EngineRequest& request, CommandFiles& files);           // "freshen"
void RunUpdate(const EngineRequest& request, CommandFiles& files);            // "update"
void RunExtract(const EngineRequest& request, CommandFiles& files);           // "extract"
void RunExtractWithPaths(const EngineRequest& request, CommandFiles& files);  // "extractpath"
void RunCreateMva(const EngineRequest& request, CommandFiles& files);         // "MVA"
void RunCreateSea(const EngineRequest& request, CommandFiles& files);         // "SEA"
void RunExtractMva(const EngineRequest& request, CommandFiles& files);        // "extractmva"
void RunTest(const EngineRequest& request, CommandFiles& files);              // "test"

// Sets up the codec's memory for the command and its threads, then draws the progress window
// with the title text and the archive's display name, centred about column `centre`. When the
// memory is too short: "Nicht genug Speicher ", the archive closed, false.
bool StartCommand(CommandState& state, const EngineRequest& request, os::File& archive,
                  bool packing, std::string_view title, int centre);

}  // namespace zeb
