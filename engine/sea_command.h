// sea_command.h — "SEA": appends an archive of the listed files to the copy of the
// self-extractor stub that the shell has put under the archive's name.
#pragma once

#include <string_view>

#include "engine/engine_state.h"
#include "engine/engine_texts.h"

namespace zeb {

void RunCreateSeaCommand(const EngineRequest& request, CommandFiles& files);

}  // namespace zeb
