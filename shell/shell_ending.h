// shell_ending.h — ending the shell with a request for the launcher and the engine.
#pragma once

#include <string_view>

#include "os/dos.h"
#include "os/files.h"

namespace zeb {

// Rewrites the request file in the work directory and writes the command record and the state
// records 2 to 8 (writeRunState). The caller then writes its list records and calls
// closeRequest. Every I/O error is fatal.
void BeginRequest(os::File& request, std::string_view command);
void WriteRequestRecord(os::File& request, std::string_view text);
void CloseRequest(os::File& request);

// Posts the framework's quit command: the event loop ends and the shell exits with code 0.
void endShell();

// The whole request sequence for a command without a list ("quit", "reset", "extractmva").
void EndShellWithRequest(std::string_view command);

}  // namespace zeb
