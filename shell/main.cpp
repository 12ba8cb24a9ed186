// main.cpp — the shell program MZEB.ovl.
#include <string>
#include <vector>

#include "os/process.h"
#include "shell/shell_app.h"
#include "shell/shell_texts.h"

// Checks the command line first: a wrong call prints its text and returns 1, a good one starts the
// platform and exits with the result of RunShell.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = zeb::ParseShellArguments(arguments);
    if (!parsed) {  // before any screen set-up
        zeb::os::WriteStdoutLine();
        zeb::os::WriteStdoutLine(zeb::kWrongCall);
        zeb::os::WriteStdoutLine();
        return 1;
    }
    zeb::os::StartPlatform(argc, argv);
    zeb::os::Exit(zeb::RunShell(*parsed));
}
