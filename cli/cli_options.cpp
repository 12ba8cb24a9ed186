// cli_options.cpp — parsing the arguments.
#include "cli/cli_options.h"

#include <charconv>
#include <string>
#include <string_view>

#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Turns the argument words into an Options value or an error text. ParseArguments finds the
// command in kCommands, then matches each further word against kOptions, whose apply functions
// write straight into the Options. Rules that join several options, or an option and the command,
// are checked only after the last word, because options may come in any order and -h or --version
// can still replace the command. The first problem ends the parse through Fail. OptionsHelp walks
// the same option table, so its order is also the order of the help lines.
struct CommandWord {
    std::string_view word;
    Command command;
};
// The first argument must be one of these words, compared whole and with case. The help and
// version spellings are repeated here because that first word is never looked up in kOptions.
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

// Starts from a new result, so ok is false and options already read before the error do not reach
// the caller.
ParseResult Fail(std::string_view error) {
    ParseResult r;
    r.error = error;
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
    // An empty return means success, any other text is the error shown. This is a plain function
    // pointer, so a lambda in the table cannot capture anything; a flag is called with an empty
    // value.
    std::string (*apply)(Options& o, const std::string& value);
};

// The size test comes first, so value[0] exists when it is read. "n" is taken, while "", "N" and
// "nm" are refused.
std::string MethodOption(Options& o, const std::string& value) {
    if (value.size() != 1 || std::string_view("sflnmu").find(value[0]) == std::string_view::npos)
        return std::string(kMethodValues);
    o.method = value[0];
    return {};
}

// The number must fill the whole value: "4x" stops at the x and is refused, as are "", "-1" and
// "+4", which from_chars does not read as unsigned. 256 is accepted and 257 is not. 0 is refused
// as well, although it is the default that stands for every core.
std::string ThreadsOption(Options& o, const std::string& value) {
    unsigned count = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc{} || rest != value.data() + value.size() || count == 0 ||
        count > kMaxThreads)
        return Format(kThreadsValues, {kMaxThreads});
    o.threads = count;
    return {};
}

// volumeSize is set only after a good parse, and the later checks take its mere presence as the
// sign that -V was given.
std::string VolumeOption(Options& o, const std::string& value) {
    uint32_t size = 0;
    if (!ParseSize(value, size)) return std::string(kVolumeValues);
    o.volumeSize = size;
    return {};
}

// Each lambda uses the comma operator to set its field and then return the empty text that means
// success. Repeats differ by field: -y and -n write the same one, so the last given wins, while -x
// appends and -vv counts to 2.
constexpr OptionSpec kOptions[] = {
    {'r', "recurse", "", kHelpRecurse,
     [](Options& o, const std::string&) { return o.recurse = true, std::string(); }},
    {'x', "exclude", "PATTERN", kHelpExclude,
     [](Options& o, const std::string& v) { return o.excludes.push_back(v), std::string(); }},
    {'H', "hidden", "", kHelpHidden,
     [](Options& o, const std::string&) { return o.hidden = true, std::string(); }},
    {'@', "names-from-input", "", kHelpNamesFromInput,
     [](Options& o, const std::string&) { return o.namesFromInput = true, std::string(); }},
    {'\0', "null", "", kHelpNull,
     [](Options& o, const std::string&) { return o.nullSeparated = true, std::string(); }},
    {'m', "method", "s|f|l|n|m|u", kHelpMethod, MethodOption},
    {'j', "jobs", "N", kHelpJobs, ThreadsOption},
    {'V', "volume-size", "SIZE", kHelpVolumeSize, VolumeOption},
    {'o', "output", "DIR", kHelpOutput,
     [](Options& o, const std::string& v) { return o.targetDirectory = v, std::string(); }},
    {'c', "to-stdout", "", kHelpToStdout,
     [](Options& o, const std::string&) { return o.toStdout = true, std::string(); }},
    {'L', "lowercase", "", kHelpLowercase,
     [](Options& o, const std::string&) { return o.lowercase = true, std::string(); }},
    {'y', "yes", "", kHelpYes,
     [](Options& o, const std::string&) { return o.overwrite = Overwrite::Always, std::string(); }},
    {'n', "no", "", kHelpNo,
     [](Options& o, const std::string&) { return o.overwrite = Overwrite::Never, std::string(); }},
    {'p', "password", "", kHelpPassword,
     [](Options& o, const std::string&) { return o.askPassword = true, std::string(); }},
    {'\0', "password-file", "F", kHelpPasswordFile,
     [](Options& o, const std::string& v) { return o.passwordFile = v, std::string(); }},
    {'\0', "comment", "F", kHelpComment,
     [](Options& o, const std::string& v) { return o.commentFile = v, std::string(); }},
    {'\0', "entry", "NAME", kHelpEntry,
     [](Options& o, const std::string& v) { return o.entryName = v, std::string(); }},
    {'\0', "clear", "", kHelpClear,
     [](Options& o, const std::string&) { return o.clearComment = true, std::string(); }},
    {'q', "quiet", "", kHelpQuiet,
     [](Options& o, const std::string&) { return o.quiet = true, std::string(); }},
    {'v', "verbose", "", kHelpVerbose,
     [](Options& o, const std::string&) { return ++o.verbose, std::string(); }},
    {'\0', "json", "", kHelpJson,
     [](Options& o, const std::string&) { return o.json = true, std::string(); }},
    {'\0', "dos", "", kHelpDos,
     [](Options& o, const std::string&) { return o.dos = true, std::string(); }},
    {'\0', "links", "", kHelpLinks,
     [](Options& o, const std::string&) { return o.links = true, std::string(); }},
    {'h', "help", "", kHelpHelp,
     [](Options& o, const std::string&) { return o.command = Command::Help, std::string(); }},
    {'\0', "version", "", kHelpVersion,
     [](Options& o, const std::string&) { return o.command = Command::Version, std::string(); }},
};

// Options without a letter hold '\0' here, so the first test keeps a NUL character from matching
// one of them.
const OptionSpec* FindLetter(char letter) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.letter != '\0' && spec.letter == letter) return &spec;
    }
    return nullptr;
}

// Names must match in full, so "--rec" does not find "recurse". The empty name that "--=x" yields
// finds nothing and is reported as unknown.
const OptionSpec* FindName(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (!spec.name.empty() && spec.name == name) return &spec;
    }
    return nullptr;
}

// The choice of message hangs on the value label being exactly "F", so renaming that label in the
// table also changes the error text.
std::string NeedsValue(const OptionSpec& spec, bool longForm) {
    const std::string shown =
        longForm ? "--" + std::string(spec.name) : std::string("-") + spec.letter;
    return Format(spec.value == "F" ? kNeedsFileName : kNeedsValue, {shown});
}

}  // namespace

std::string OptionsHelp() {
    constexpr size_t kColumn = 28;
    std::string text;
    for (const OptionSpec& spec : kOptions) {
        std::string left = "  ";
        // A missing letter is filled with two spaces, and its missing comma with two more below,
        // so long names line up whether or not a letter precedes them.
        left += spec.letter != '\0' ? std::string("-") + spec.letter : std::string("  ");
        if (!spec.name.empty())
            left += std::string(spec.letter != '\0' ? ", " : "  ") + "--" + std::string(spec.name);
        if (!spec.value.empty()) left += " " + std::string(spec.value);
        // The help text starts after 28 characters with at least two spaces before it. The method
        // option's left part is 26 long and gets exactly two; from 27 on the help would move to a
        // line of its own, indented by 28.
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

// ParseArguments uses this to leave before it asks for an archive name.
bool NeedsArchive(Command command) {
    return command != Command::Help && command != Command::Version;
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    // args holds no program name: its first element is already the command.
    if (args.empty()) return Fail(kNoCommand);
    bool known = false;
    for (const CommandWord& c : kCommands) {
        if (args[0] == c.word) {
            o.command = c.command;
            known = true;
        }
    }
    if (!known) return Fail(Format(kUnknownCommand, {args[0]}));

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and so can stand for the archive. After "--"
        // every word lands here, "-x" or a second "--" included.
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
            // Only the first '=' splits, so "--exclude=a=b" gives the value "a=b". As the word
            // begins with two dashes, equals is at least 2 and the subtraction cannot wrap.
            const std::string name =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionSpec* spec = FindName(name);
            if (spec == nullptr) return Fail(Format(kUnknownLongOption, {name}));
            std::string value;
            if (spec->value.empty()) {
                if (equals != std::string::npos) return Fail(Format(kTakesNoValue, {name}));
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken as it stands, even with a leading dash: "--output -y"
                // names a directory "-y". Advancing i keeps it from being parsed again.
                value = args[++i];
            } else {
                return Fail(NeedsValue(*spec, true));
            }
            if (std::string error = spec->apply(o, value); !error.empty()) return Fail(error);
            continue;
        }
        // Letters are handled one by one until one needs a value: "-rmn" sets recurse, then method
        // n.
        for (size_t k = 1; k < arg.size(); ++k) {  // -ry, -mn, -m n
            const OptionSpec* spec = FindLetter(arg[k]);
            if (spec == nullptr) return Fail(Format(kUnknownOption, {std::string(1, arg[k])}));
            std::string value;
            if (!spec->value.empty()) {
                if (k + 1 < arg.size()) {
                    // The whole rest of the word is the value, with no special '=': "-m=n" passes
                    // "=n", which MethodOption refuses.
                    value = arg.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return Fail(NeedsValue(*spec, false));
                }
                // Ends the letter loop, as the value has used up the word. The apply call below
                // still runs for this option.
                k = arg.size();
            }
            if (std::string error = spec->apply(o, value); !error.empty()) return Fail(error);
        }
    }
    // This also covers "a --help", where the option has replaced the command. The words were still
    // parsed in full, so an unknown option fails even then.
    if (!NeedsArchive(o.command)) {
        result.ok = true;
        return result;
    }
    if (positional.empty()) return Fail(kNoArchive);
    o.archive = positional[0];
    o.files.assign(positional.begin() + 1, positional.end());

    if (o.toStdout && o.command != Command::Extract && o.command != Command::ExtractPaths)
        return Fail(kStdoutOnlyExtract);
    if (o.lowercase && o.command != Command::Extract && o.command != Command::ExtractPaths)
        return Fail(kLowercaseOnlyExtract);
    if (o.entryName && o.command != Command::Comment) return Fail(kEntryOnlyComment);
    if (o.archive == "-") {
        const bool reads = o.command == Command::List || o.command == Command::Technical ||
                           o.command == Command::Test || o.command == Command::Extract ||
                           o.command == Command::ExtractPaths;
        // With "-" the listing, testing and extracting commands read the archive from standard
        // input and Add writes it to standard output; other commands are refused.
        if (!reads && o.command != Command::Add) return Fail(kDashArchiveCommands);
        if (o.command == Command::Add && o.volumeSize) return Fail(kNoSetToStdout);
        // The archive already uses standard input here, so neither names nor a password can come
        // from it. Add is not held to this, since its archive goes the other way.
        if (reads && (o.namesFromInput || o.passwordFile == "-")) return Fail(kStdinTakenByArchive);
    }
    // Names and password cannot both be read from the one standard input. An optional that is not
    // set compares unequal to "-", so no separate test is needed.
    if (o.namesFromInput && o.passwordFile == "-") return Fail(kStdinTwice);
    // Standard output carries the data: the reports are left out, as with -q.
    if (o.toStdout || (o.archive == "-" && o.command == Command::Add)) o.quiet = true;
    if (o.volumeSize && o.command != Command::Add) return Fail(kVolumesOnlyAdd);
    // Help and Version have returned by now, so of all commands only Comment is refused here.
    if (o.namesFromInput && !IsPackingCommand(o.command) && o.command != Command::Delete &&
        o.command != Command::Extract && o.command != Command::ExtractPaths &&
        o.command != Command::Test && o.command != Command::List && o.command != Command::Technical)
        return Fail(kNamesFromInputNotHere);
    if (o.json && o.command != Command::List && o.command != Command::Technical &&
        o.command != Command::Test)
        return Fail(kJsonOnlyLists);
    if (o.askPassword && o.passwordFile) return Fail(kPasswordTwoWays);
    // This catches Update, Freshen and Move; Add and SelfExtracting may go on without names. With
    // -@ the names are not read yet, so the option itself is enough.
    if (IsPackingCommand(o.command) && o.files.empty() && !o.namesFromInput &&
        o.command != Command::SelfExtracting && o.command != Command::Add)
        return Fail(kNoFiles);
    // Exclusions do not count as names: "d -x *.TXT A.ZEB" alone is refused.
    if (o.command == Command::Delete && o.files.empty() && !o.namesFromInput)
        return Fail(kDeleteNeedsNames);
    if (o.command == Command::Comment && !o.excludes.empty()) return Fail(kExcludeNotWithComment);
    if (o.command == Command::Comment && o.files.size() > 1) return Fail(kOneCommentFile);
    if (o.command == Command::Comment && o.clearComment && !o.files.empty())
        return Fail(kClearOrFile);
    result.ok = true;
    return result;
}

}  // namespace zeb::cli
