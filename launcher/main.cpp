// main.cpp — the launcher zeb: runs shell and engine in turn until the user quits; with
// arguments, one command of the command line.
#include <new>

#include "cli/cli.h"
#include "cli/cli_exit.h"
#include "launcher/launcher.h"
#include "launcher/launcher_texts.h"
#include "os/process.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        zeb::os::StartPlatform(argc, argv, zeb::os::Screen::None, zeb::cli::kExitBadConfig);
        zeb::os::Exit(zeb::cli::RunCli(argc, argv));
    }
    zeb::os::StartPlatform(argc, argv);
    std::set_new_handler([] {
        zeb::os::WriteStdoutLine(zeb::kLauncherNotEnoughMemory);
        zeb::os::Exit(1);
    });
    zeb::os::Exit(zeb::RunLauncher());
}
