// cli.cpp — zeb with arguments: parse, set up the run without the screen, dispatch.
#include "cli/cli.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_archive.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/cli_texts.h"
#include "os/headless_backend.h"
#include "os/process.h"
#include "os/screen_model.h"
#include "support/format.h"

namespace zeb::cli {

std::string HelpText() { return std::string(kHelpUsage) + OptionsHelp() + std::string(kHelpNotes); }

std::string_view VersionText() { return kVersion; }

int RunCli(int argc, char** argv) {
    // The shared routines may draw a window; it goes into memory and never to the terminal.
    // The backend the platform chose was never shown: it is put aside unrestored, so that
    // not even a screen log gets an entry.
    static_cast<void>(
        os::ExchangeScreenBackend(std::make_unique<os::HeadlessBackend>(-1, std::string()))
            .release());
    std::set_new_handler([] {
        Complain(kNotEnoughMemory);
        os::Exit(kExitNoMemory);
    });
    InstallInterruptHandler();
    InstallFatalExits();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.ok) {
        Complain(Format(kSeeHelp, {parsed.error}));
        return kExitUsage;
    }
    const Options& o = parsed.options;
    switch (o.command) {
        case Command::Help:
            WriteOut(HelpText());
            return kExitOk;
        case Command::Version:
            WriteOut(VersionText());
            return kExitOk;
        case Command::Add:
        case Command::Update:
        case Command::Freshen:
        case Command::Move:
        case Command::SelfExtracting:
            return RunPack(o);
        case Command::Extract:
        case Command::ExtractPaths:
        case Command::Test:
            return RunUnpack(o);
        case Command::List:
        case Command::Technical:
            return RunList(o);
        case Command::Delete:
            return RunDelete(o);
        case Command::Comment:
            return RunComment(o);
    }
    return kExitUsage;
}

}  // namespace zeb::cli
