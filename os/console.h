// console.h — the host's standard streams for a program that talks to them directly (the
// command line): terminal checks, whole writes and reads, a question on the terminal, Ctrl+C
// as a flag, and host-style wildcards.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::os {

bool StdinIsTerminal();
bool StderrIsTerminal();

// UTF-8 text to standard output or standard error, written whole.
void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

// All of standard input, at most limit bytes; none on a read error or when it is longer.
std::optional<std::string> ReadAllInput(size_t limit);

// Asks on the terminal of standard input: the prompt goes to standard error, one line is read
// (without its line end). With echo off the typed characters are not shown. None at the end of
// input, on an interrupt, or when standard input is no terminal.
std::optional<std::string> AskLine(std::string_view prompt, bool echo);

// Ctrl+C sets a flag that the long loops poll (they end with exit code 130); a second Ctrl+C
// ends at once, after the registered clean-up. A reader that goes away no longer ends the
// program.
void InstallInterruptHandler();
bool Interrupted();

// Shell-style wildcard match of a host name or path ("*.o", "build/*"), as fnmatch does it.
bool HostWildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace zeb::os
