// cli.h — zeb with arguments: the command line for scripts, without the full-screen shell.
#pragma once

#include <string_view>

namespace zeb::cli {

// Runs one command of the command line and returns its exit code (the fatal paths end the
// program themselves, with their own codes).
int RunCli(int argc, char** argv);

std::string HelpText();
std::string_view VersionText();

}  // namespace zeb::cli
