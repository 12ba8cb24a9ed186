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
#include "os/headless_backend.h"
#include "os/process.h"
#include "os/screen_model.h"

namespace zeb::cli {

std::string HelpText() {
    return R"(Usage: zeb COMMAND [OPTIONS] ARCHIVE [FILE...]
       zeb                (no arguments: the full-screen program)

Commands:
  a  add files (replace entries of the same name)   e  extract without stored paths
  u  update: add new files, replace older entries   x  extract with stored paths
  f  freshen: replace older entries only            t  test every entry
  m  move: add, then erase the packed files         l  list (the printed listing)
  d  delete entries                                 v  technical list
  c  show the archive comment; c ARCHIVE FILE sets it from FILE ("-": standard input),
     c ARCHIVE --entry NAME FILE the comment of one entry
  s  make a self-extracting file: XTK.OVL of the program directory and an archive

Options (a value also as --name=VALUE):
)" + OptionsHelp() +
           R"(  --                        ends the options

Without -y or -n an existing file is asked about when standard input is a terminal;
otherwise it is kept and reported (exit code 1): a script is never stopped by a question.

ARCHIVE "-": l, v, t, x and e read it from standard input, a writes it to standard output.

Names: long host names are packed under the 8.3 names the shell shows (aliases such as
LON~DNH6.TXT); -v and the messages say which host file became which name.

The password protects no data. The files are not encrypted: the password only changes
the stored 4-byte check value, and anyone can unpack the data without it. The check
value is a 4-byte XOR of the data, much weaker than a CRC.

Exit codes: 0 success, 1 warning (something skipped), 2 fatal error, 3 check value
mismatch, 4 zebos.cnf cannot be read or parsed, 5 disk full, 6 cannot open a file, 7 usage error, 8 not enough memory,
9 not an archive or a damaged archive, 10 wrong password, 130 interrupted (Ctrl+C;
a half-written output is removed and the old archive stays whole).
See zeb(1).
)";
}

std::string_view VersionText() {
    return "zeb 2.3, the ZEB File Compression Archiver Utility; archive format 2.2\n";
}

int RunCli(int argc, char** argv) {
    // The shared routines may draw a window; it goes into memory and never to the terminal.
    // The backend the platform chose was never shown: it is put aside unrestored, so that
    // not even a screen log gets an entry.
    static_cast<void>(
        os::ExchangeScreenBackend(std::make_unique<os::HeadlessBackend>(-1, std::string()))
            .release());
    std::set_new_handler([] {
        Complain("not enough memory");
        os::Exit(kExitNoMemory);
    });
    InstallInterruptHandler();
    InstallFatalExits();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.ok) {
        Complain(parsed.error + " (zeb --help tells more)");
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
