// commands.cpp — the opening every command procedure shares.
#include "engine/commands.h"

#include <string>

#include "archive/program_memory.h"
#include "engine/extract_command.h"
#include "support/screen_routines.h"

namespace zeb {

// Only the window's figures are filled in here; `threads` and `ahead` stay empty, and StartCommand
// sets up the codec memory.
CommandState::CommandState(const EngineRequest& request) {
    progress.selectedFiles = request.selectedFiles;
    progress.selectedBytes = request.selectedBytes;
    progress.method = request.method;
    progress.command = request.command;
}

bool StartCommand(CommandState& state, const EngineRequest& request, os::File& archive,
                  bool packing, std::string_view title, int centre) {
    // Memory comes first, so on failure no threads exist and no window is drawn; the archive is
    // already closed when the caller gets false.
    if (CodecMemorySetup(state.codec, static_cast<Method>(request.method), packing,
                         ProgramMemory()) != SetupResult::Ready) {
        MessageWindow(kNotEnoughMemory);
        os::Close(archive);
        return false;
    }
    if (request.threads > 1) state.threads.emplace(request.threads);
    state.progress.Draw();
    // Only the name's length shifts the start: the 8 characters of TEST.ZEB put the title at
    // centre - 4.
    const int half = static_cast<int>(request.archiveDisplayName.size()) / 2;
    state.progress.WriteTitle(centre - half, std::string(title) + request.archiveDisplayName + " ");
    return true;
}

}  // namespace zeb
