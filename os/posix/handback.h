// handback.h — DOS keeps one current drive and one current directory per drive for the whole
// machine, so a child's changes stay after it ends. Here each process has its own, so parent
// and child hand the state over a socket: the parent writes its state before the child
// starts, the child reads it at start and writes its own back when it ends.
#pragma once

#include <string>
#include <string_view>

namespace zeb::os::host {

// Name of the environment entry that tells a child the descriptor of its socket.
inline constexpr std::string_view kHandbackVariable = "ZEB_DIRECTORY_FD";

// The current drive and every mapped drive's current directory, as lines of text.
std::string DirectoryStateText();
// Takes over a state written by DirectoryStateText; lines that do not apply are passed over.
void ApplyDirectoryState(std::string_view text);

// Child side: reads the parent's state when the environment names a socket and keeps the
// socket for WriteDirectoryHandback, which sends the state back once (at exit).
void ReceiveDirectoryState();
void WriteDirectoryHandback();

}  // namespace zeb::os::host
