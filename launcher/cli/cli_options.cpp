// cli_options.cpp — parsing the arguments.
#include "launcher/cli/cli_options.h"

#include <charconv>
#include <string>
#include <string_view>

#include "launcher/cli/cli_text.h"

namespace zeb::cli {
namespace {

// Turns the argument words into a ParseResult: either the text of an error, built by Fail, or a
// filled Options with ok set. ParseArguments looks the first word up in kCommands, then walks the
// rest, setting options and collecting the other words as positional. Rules that join several
// options are checked after that walk, because options may stand before or behind the archive
// name. The checks run in a fixed order and the first one that fails gives the message.
struct CommandWord {
    std::string_view word;
    Command command;
};
// Several words may share one command, but a word must stand here once: the search does not stop
// at a match, so of two equal words the later would win. Words are compared whole and in their
// exact case.
constexpr CommandWord kCommands[] = {
    {"a", Command::Add},          {"u", Command::Update},
    {"f", Command::Freshen},      {"m", Command::Move},
    {"d", Command::Delete},       {"e", Command::Extract},
    {"x", Command::ExtractPaths}, {"t", Command::Test},
    {"l", Command::List},         {"v", Command::Technical},
    {"c", Command::Comment},      {"s", Command::SelfExtracting},
    {"help", Command::Help},      {"--help", Command::Help},
    {"-h", Command::Help},        {"--version", Command::Version},
};

// Starts from a fresh ParseResult, so the options gathered up to the error are dropped and ok
// keeps its default.
ParseResult Fail(std::string error) {
    ParseResult r;
    r.error = std::move(error);
    return r;
}

}  // namespace

// The commands that take host files in. ParseArguments lets these read names with -@ and asks some
// of them for at least one name; d and c also change an archive but are not counted here.
bool IsPackingCommand(Command command) {
    return command == Command::Add || command == Command::Update || command == Command::Freshen ||
           command == Command::Move || command == Command::SelfExtracting;
}

// Asked after the option walk, since --help, --version and -h there can still replace the command
// of the first word.
bool NeedsArchive(Command command) {
    return command != Command::Help && command != Command::Version;
}

// Expects the words without the program name: args[0] is the command itself, and a command cannot
// follow an option.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    if (args.empty()) return Fail("no command given");
    bool known = false;
    // The first word is matched against the table alone and not read as an option, which is why
    // "-h", "--help" and "--version" have rows of their own.
    for (const CommandWord& c : kCommands) {
        if (args[0] == c.word) {
            o.command = c.command;
            known = true;
        }
    }
    if (!known) return Fail("unknown command '" + args[0] + "'");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    // The lambdas below advance i as well when an option takes the next word as its value, so that
    // word is not seen again as a positional one.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a name: standard input or
        // output as the archive, or the input for a comment. Behind "--" words like "-dash.txt"
        // are names too.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of an option: the rest of this word, or the next word.
        auto valueOf = [&](size_t rest, std::string& value) {
            // "-mf" gives "f" from the same word; in "-m f" nothing is left behind the letter and
            // the next word is used.
            if (rest < arg.size()) {
                value = arg.substr(rest);
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // The next word is taken as it stands, even when it begins with '-': "-x -a" excludes
            // "-a".
            value = args[++i];
            return true;
        };
        if (arg[1] == '-') {
            const std::string name = arg.substr(2);
            std::string value;
            // Long options take their value from the next word only. "--comment=note" matches no
            // name and ends as an unknown option.
            auto longValue = [&]() {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
                return true;
            };
            if (name == "help") {
                // Replaces the command but lets the walk go on, so a wrong option further right is
                // still an error: "a --help --bogus" fails.
                o.command = Command::Help;
            } else if (name == "version") {
                o.command = Command::Version;
            } else if (name == "json") {
                o.json = true;
            } else if (name == "null") {
                o.nullSeparated = true;
            } else if (name == "quiet") {
                o.quiet = true;
            } else if (name == "verbose") {
                ++o.verbose;
            } else if (name == "yes") {
                // -y and -n write the same field, so the last one given wins.
                o.overwrite = Overwrite::Always;
            } else if (name == "no") {
                o.overwrite = Overwrite::Never;
            } else if (name == "recurse") {
                o.recurse = true;
            } else if (name == "hidden") {
                o.hidden = true;
            } else if (name == "dos") {
                o.dos = true;
            } else if (name == "links") {
                o.links = true;
            } else if (name == "clear") {
                o.clearComment = true;
            } else if (name == "password") {
                o.askPassword = true;
            } else if (name == "password-file") {
                if (!longValue()) return Fail("--password-file needs a file name");
                o.passwordFile = value;
            } else if (name == "comment") {
                if (!longValue()) return Fail("--comment needs a file name");
                o.commentFile = value;
            } else {
                return Fail("unknown option '" + arg + "'");
            }
            continue;
        }
        // Letters can be joined: "-qrmf" sets quiet and recurse, then gives method f. A letter
        // that takes a value uses up the rest of the word.
        for (size_t k = 1; k < arg.size(); ++k) {
            const char flag = arg[k];
            std::string value;
            switch (flag) {
                case 'r':
                    o.recurse = true;
                    break;
                case 'y':
                    o.overwrite = Overwrite::Always;
                    break;
                case 'n':
                    o.overwrite = Overwrite::Never;
                    break;
                case 'p':
                    o.askPassword = true;
                    break;
                case 'q':
                    o.quiet = true;
                    break;
                case 'v':
                    ++o.verbose;
                    break;
                case 'H':
                    o.hidden = true;
                    break;
                case 'c':
                    o.toStdout = true;
                    break;
                case '@':
                    o.namesFromInput = true;
                    break;
                case 'h':
                    o.command = Command::Help;
                    break;
                case 'm':
                case 'o':
                case 'x':
                case 'j':
                case 'V': {
                    if (!valueOf(k + 1, value))
                        return Fail(std::string("-") + flag + " needs a value");
                    // The rest of the word was the value, or there was no rest; either way the
                    // letter loop must end here, or the value's characters would be read as flags.
                    k = arg.size();
                    if (flag == 'm') {
                        // The length is tested first, so value[0] is read only when it exists;
                        // "fast" is refused rather than cut to 'f'.
                        if (value.size() != 1 ||
                            std::string_view("sflnmu").find(value[0]) == std::string_view::npos)
                            return Fail("-m takes s, f, l, n, m or u");
                        o.method = value[0];
                    } else if (flag == 'o') {
                        o.targetDirectory = value;
                    } else if (flag == 'x') {
                        o.excludes.push_back(value);
                    } else if (flag == 'j') {
                        unsigned count = 0;
                        const auto [rest, error] =
                            std::from_chars(value.data(), value.data() + value.size(), count);
                        // The whole value must be digits: "4x" stops before its end, "-1" and an
                        // empty value give no number, and a number too big for unsigned reports an
                        // error of its own.
                        if (error != std::errc{} || rest != value.data() + value.size() ||
                            count == 0 || count > kMaxThreads)
                            return Fail("-j takes a thread count from 1 to " +
                                        std::to_string(kMaxThreads));
                        o.threads = count;
                    } else {
                        uint32_t size = 0;
                        if (!ParseSize(value, size))
                            return Fail("-V takes a size such as 1440k or 10m");
                        o.volumeSize = size;
                    }
                    break;
                }
                default:
                    return Fail(std::string("unknown option '-") + flag + "'");
            }
        }
    }
    // Help and version end here, before an archive is asked for, so "a --help" is complete; errors
    // found in the walk still come first.
    if (!NeedsArchive(o.command)) {
        result.ok = true;
        return result;
    }
    if (positional.empty()) return Fail("no archive given");
    o.archive = positional[0];
    // What these words mean depends on the command: host files to pack, names or patterns of
    // entries, or the comment file of c.
    o.files.assign(positional.begin() + 1, positional.end());

    if (o.toStdout && o.command != Command::Extract && o.command != Command::ExtractPaths)
        return Fail("-c goes with x and e");
    if (o.archive == "-") {
        // The commands that can take the archive from standard input. Of the others only a may use
        // "-", and then it means standard output.
        const bool reads = o.command == Command::List || o.command == Command::Technical ||
                           o.command == Command::Test || o.command == Command::Extract ||
                           o.command == Command::ExtractPaths;
        if (!reads && o.command != Command::Add)
            return Fail(
                "'-' as the archive goes with l, v, t, x, e (standard input) and a "
                "(standard output)");
        if (o.command == Command::Add && o.volumeSize)
            return Fail("a volume set cannot go to standard output");
        // Standard input can feed one reader. With the archive coming from it, neither the names
        // nor the password can.
        if (reads && (o.namesFromInput || o.passwordFile == "-"))
            return Fail(
                "the archive comes from standard input; -@ and --password-file - "
                "cannot read it too");
    }
    // The same clash for an archive in a file: names and password would compete for one input.
    if (o.namesFromInput && o.passwordFile == "-")
        return Fail("-@ and --password-file - cannot both read standard input");
    // Standard output carries the data: the reports are left out, as with -q.
    if (o.toStdout || (o.archive == "-" && o.command == Command::Add)) o.quiet = true;
    if (o.volumeSize && o.command != Command::Add)
        return Fail("-V makes a new volume set and goes with a only");
    // Help and version have returned above, so c is the one command this turns away.
    if (o.namesFromInput && !IsPackingCommand(o.command) && o.command != Command::Delete &&
        o.command != Command::Extract && o.command != Command::ExtractPaths &&
        o.command != Command::Test && o.command != Command::List && o.command != Command::Technical)
        return Fail("-@ does not go with this command");
    if (o.json && o.command != Command::List && o.command != Command::Technical &&
        o.command != Command::Test)
        return Fail("--json goes with l, v and t");
    if (o.askPassword && o.passwordFile) return Fail("-p and --password-file exclude each other");
    // This asks u, f and m for names; a and s pass without any. With -@ the names are not known
    // yet, so an empty list is accepted here.
    if (IsPackingCommand(o.command) && o.files.empty() && !o.namesFromInput &&
        o.command != Command::SelfExtracting && o.command != Command::Add)
        return Fail("no files given");
    if (o.command == Command::Delete && o.files.empty() && !o.namesFromInput)
        return Fail("d needs the names of the entries to delete");
    if (o.command == Command::Comment && !o.excludes.empty())
        return Fail("-x goes with the commands that take names, not with c");
    if (o.command == Command::Comment && o.files.size() > 1)
        return Fail("c takes one comment file at most");
    if (o.command == Command::Comment && o.clearComment && !o.files.empty())
        return Fail("--clear and a comment file exclude each other");
    result.ok = true;
    return result;
}

}  // namespace zeb::cli
