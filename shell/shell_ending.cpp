// shell_ending.cpp — ending the shell with a request for the launcher and the engine.
#include "shell/shell_ending.h"

#include <string>

#include "engine/request_file.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/tui/event.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"

namespace zeb {

// Ends the shell by leaving a request file behind and then asking the application to quit.
// SyncRunState runs first because both the path and the state records are taken from runState
// afterwards. One open file passes from BeginRequest through further records to CloseRequest, and
// a nonzero error at each step goes to IoErrorExit.
void BeginRequest(os::File& request, std::string_view command) {
    if (ShellApp* app = shellApp()) app->SyncRunState();
    const std::string path = WorkFilePath(runState.workDirectory, kRequestFileName);
    if (const int error = CreateRecordFile(request, path); error != 0) IoErrorExit(error);
    WriteRequestRecord(request, command);
    if (const int error = writeRunState(request); error != 0) IoErrorExit(error);
}

void WriteRequestRecord(os::File& request, std::string_view text) {
    if (const int error = WriteTextRecord(request, text); error != 0) IoErrorExit(error);
}

void CloseRequest(os::File& request) {
    if (const int error = os::Close(request); error != 0) IoErrorExit(error);
}

void endShell() {
    tui::EnableCommand(tui::cmQuit);
    // Without an application object no quit is requested; the command is merely enabled.
    if (tui::Application* app = tui::application()) app->Quit();
}

void EndShellWithRequest(std::string_view command) {
    os::File request;
    BeginRequest(request, command);
    CloseRequest(request);
    endShell();
}

}  // namespace zeb
