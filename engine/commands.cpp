// commands.cpp — the opening every command procedure shares.
#include "engine/commands.h"

#include <string>

#include "archive/program_memory.h"
#include "engine/extract_command.h"
#include "support/screen_routines.h"

namespace zeb {

bool StartCommand(EngineRun& run, bool packing, std::string_view title, int centre) {
    if (CodecMemorySetup(run.codec, static_cast<Method>(run.method), packing, ProgramMemory()) !=
        SetupResult::Ready) {
        MessageWindow(kNotEnoughMemory);
        os::Close(run.archive);
        return false;
    }
    run.progress.Draw();
    const int half = static_cast<int>(run.archiveDisplayName.size()) / 2;
    run.progress.WriteTitle(centre - half, std::string(title) + run.archiveDisplayName + " ");
    return true;
}

}  // namespace zeb
