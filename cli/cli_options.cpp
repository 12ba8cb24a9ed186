// cli_options.cpp — parsing the arguments.
#include "cli/cli_options.h"

#include <charconv>
#include <string>
#include <string_view>

#include "cli/cli_text.h"

namespace zeb::cli {
namespace {

struct CommandWord {
    std::string_view word;
    Command command;
};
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

ParseResult Fail(std::string error) {
    ParseResult r;
    r.error = std::move(error);
    return r;
}

// One option: its letter and long name, the name of its value (none: a flag), its line in
// --help, and what it sets (an error text when the value does not do). The same table parses
// the arguments and prints the help.
struct OptionSpec {
    char letter;             // '\0': only the long name
    std::string_view name;   // "": only the letter
    std::string_view value;  // "": a flag
    std::string_view help;
    std::string (*apply)(Options& o, const std::string& value);
};

std::string MethodOption(Options& o, const std::string& value) {
    if (value.size() != 1 || std::string_view("sflnmu").find(value[0]) == std::string_view::npos)
        return "-m takes s, f, l, n, m or u";
    o.method = value[0];
    return {};
}

std::string ThreadsOption(Options& o, const std::string& value) {
    unsigned count = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc{} || rest != value.data() + value.size() || count == 0 ||
        count > kMaxThreads)
        return "-j takes a thread count from 1 to " + std::to_string(kMaxThreads);
    o.threads = count;
    return {};
}

std::string VolumeOption(Options& o, const std::string& value) {
    uint32_t size = 0;
    if (!ParseSize(value, size)) return "-V takes a size such as 1440k or 10m";
    o.volumeSize = size;
    return {};
}

constexpr OptionSpec kOptions[] = {
    {'r', "recurse", "", "recurse into directories (breadth first)",
     [](Options& o, const std::string&) { return o.recurse = true, std::string(); }},
    {'x', "exclude", "PATTERN", "exclude names, folders or paths that match",
     [](Options& o, const std::string& v) { return o.excludes.push_back(v), std::string(); }},
    {'H', "hidden", "", "hidden and system files, dot folders too",
     [](Options& o, const std::string&) { return o.hidden = true, std::string(); }},
    {'@', "names-from-input", "", "names from standard input, one per line",
     [](Options& o, const std::string&) { return o.namesFromInput = true, std::string(); }},
    {'\0', "null", "", "names on standard input end with NUL bytes",
     [](Options& o, const std::string&) { return o.nullSeparated = true, std::string(); }},
    {'m', "method", "s|f|l|n|m|u", "Super Fast, Fast, LessMem, Normal, Max, Ultra", MethodOption},
    {'j', "jobs", "N", "pack and unpack on N threads (default: every core)", ThreadsOption},
    {'V', "volume-size", "SIZE", "a: volumes of SIZE bytes (1440k, 10m)", VolumeOption},
    {'o', "output", "DIR", "extract into DIR (every level is made)",
     [](Options& o, const std::string& v) { return o.targetDirectory = v, std::string(); }},
    {'c', "to-stdout", "", "x, e: extracted data to standard output",
     [](Options& o, const std::string&) { return o.toStdout = true, std::string(); }},
    {'L', "lowercase", "", "x, e: 8.3 names in lower case",
     [](Options& o, const std::string&) { return o.lowercase = true, std::string(); }},
    {'y', "yes", "", "replace existing files without asking",
     [](Options& o, const std::string&) { return o.overwrite = Overwrite::Always, std::string(); }},
    {'n', "no", "", "never replace existing files",
     [](Options& o, const std::string&) { return o.overwrite = Overwrite::Never, std::string(); }},
    {'p', "password", "", "ask on the terminal (echo off), even from a pipe",
     [](Options& o, const std::string&) { return o.askPassword = true, std::string(); }},
    {'\0', "password-file", "F", "the first line of F (\"-\": standard input)",
     [](Options& o, const std::string& v) { return o.passwordFile = v, std::string(); }},
    {'\0', "comment", "F", "packing: the archive comment from F",
     [](Options& o, const std::string& v) { return o.commentFile = v, std::string(); }},
    {'\0', "entry", "NAME", "c: set the comment of the entry NAME instead",
     [](Options& o, const std::string& v) { return o.entryName = v, std::string(); }},
    {'\0', "clear", "", "c: remove the comment",
     [](Options& o, const std::string&) { return o.clearComment = true, std::string(); }},
    {'q', "quiet", "", "quiet: only warnings and errors",
     [](Options& o, const std::string&) { return o.quiet = true, std::string(); }},
    {'v', "verbose", "", "more output (host and DOS names, kept files)",
     [](Options& o, const std::string&) { return ++o.verbose, std::string(); }},
    {'\0', "json", "", "l, v and t: the same fields as JSON",
     [](Options& o, const std::string&) { return o.json = true, std::string(); }},
    {'\0', "dos", "", "no host entry: the engine's archive, 8.3 view",
     [](Options& o, const std::string&) { return o.dos = true, std::string(); }},
    {'\0', "links", "", "x, e: links out of the target directory too",
     [](Options& o, const std::string&) { return o.links = true, std::string(); }},
    {'h', "help", "", "this text",
     [](Options& o, const std::string&) { return o.command = Command::Help, std::string(); }},
    {'\0', "version", "", "the version",
     [](Options& o, const std::string&) { return o.command = Command::Version, std::string(); }},
};

const OptionSpec* FindLetter(char letter) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.letter != '\0' && spec.letter == letter) return &spec;
    }
    return nullptr;
}

const OptionSpec* FindName(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (!spec.name.empty() && spec.name == name) return &spec;
    }
    return nullptr;
}

std::string NeedsValue(const OptionSpec& spec, bool longForm) {
    const std::string shown =
        longForm ? "--" + std::string(spec.name) : std::string("-") + spec.letter;
    return shown + (spec.value == "F" ? " needs a file name" : " needs a value");
}

}  // namespace

std::string OptionsHelp() {
    constexpr size_t kColumn = 28;
    std::string text;
    for (const OptionSpec& spec : kOptions) {
        std::string left = "  ";
        left += spec.letter != '\0' ? std::string("-") + spec.letter : std::string("  ");
        if (!spec.name.empty())
            left += std::string(spec.letter != '\0' ? ", " : "  ") + "--" + std::string(spec.name);
        if (!spec.value.empty()) left += " " + std::string(spec.value);
        left += left.size() + 1 < kColumn ? std::string(kColumn - left.size(), ' ')
                                          : "\n" + std::string(kColumn, ' ');
        text += left + std::string(spec.help) + "\n";
    }
    return text;
}

bool IsPackingCommand(Command command) {
    return command == Command::Add || command == Command::Update || command == Command::Freshen ||
           command == Command::Move || command == Command::SelfExtracting;
}

bool NeedsArchive(Command command) {
    return command != Command::Help && command != Command::Version;
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    if (args.empty()) return Fail("no command given");
    bool known = false;
    for (const CommandWord& c : kCommands) {
        if (args[0] == c.word) {
            o.command = c.command;
            known = true;
        }
    }
    if (!known) return Fail("unknown command '" + args[0] + "'");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {  // --name, --name=value, --name value
            const size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionSpec* spec = FindName(name);
            if (spec == nullptr) return Fail("unknown option '--" + name + "'");
            std::string value;
            if (spec->value.empty()) {
                if (equals != std::string::npos) return Fail("--" + name + " takes no value");
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return Fail(NeedsValue(*spec, true));
            }
            if (std::string error = spec->apply(o, value); !error.empty()) return Fail(error);
            continue;
        }
        for (size_t k = 1; k < arg.size(); ++k) {  // -ry, -mn, -m n
            const OptionSpec* spec = FindLetter(arg[k]);
            if (spec == nullptr) return Fail(std::string("unknown option '-") + arg[k] + "'");
            std::string value;
            if (!spec->value.empty()) {
                if (k + 1 < arg.size()) {
                    value = arg.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return Fail(NeedsValue(*spec, false));
                }
                k = arg.size();
            }
            if (std::string error = spec->apply(o, value); !error.empty()) return Fail(error);
        }
    }
    if (!NeedsArchive(o.command)) {
        result.ok = true;
        return result;
    }
    if (positional.empty()) return Fail("no archive given");
    o.archive = positional[0];
    o.files.assign(positional.begin() + 1, positional.end());

    if (o.toStdout && o.command != Command::Extract && o.command != Command::ExtractPaths)
        return Fail("-c goes with x and e");
    if (o.lowercase && o.command != Command::Extract && o.command != Command::ExtractPaths)
        return Fail("-L goes with x and e");
    if (o.entryName && o.command != Command::Comment) return Fail("--entry goes with c");
    if (o.archive == "-") {
        const bool reads = o.command == Command::List || o.command == Command::Technical ||
                           o.command == Command::Test || o.command == Command::Extract ||
                           o.command == Command::ExtractPaths;
        if (!reads && o.command != Command::Add)
            return Fail(
                "'-' as the archive goes with l, v, t, x, e (standard input) and a "
                "(standard output)");
        if (o.command == Command::Add && o.volumeSize)
            return Fail("a volume set cannot go to standard output");
        if (reads && (o.namesFromInput || o.passwordFile == "-"))
            return Fail(
                "the archive comes from standard input; -@ and --password-file - "
                "cannot read it too");
    }
    if (o.namesFromInput && o.passwordFile == "-")
        return Fail("-@ and --password-file - cannot both read standard input");
    // Standard output carries the data: the reports are left out, as with -q.
    if (o.toStdout || (o.archive == "-" && o.command == Command::Add)) o.quiet = true;
    if (o.volumeSize && o.command != Command::Add)
        return Fail("-V makes a new volume set and goes with a only");
    if (o.namesFromInput && !IsPackingCommand(o.command) && o.command != Command::Delete &&
        o.command != Command::Extract && o.command != Command::ExtractPaths &&
        o.command != Command::Test && o.command != Command::List && o.command != Command::Technical)
        return Fail("-@ does not go with this command");
    if (o.json && o.command != Command::List && o.command != Command::Technical &&
        o.command != Command::Test)
        return Fail("--json goes with l, v and t");
    if (o.askPassword && o.passwordFile) return Fail("-p and --password-file exclude each other");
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
