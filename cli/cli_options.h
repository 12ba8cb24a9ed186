// cli_options.h — the command line of zeb: COMMAND [OPTIONS] ARCHIVE [FILE...].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeb::cli {

enum class Command {
    Add,             // a
    Update,          // u
    Freshen,         // f
    Move,            // m: add, then erase the packed files
    Delete,          // d
    Extract,         // e: without stored paths
    ExtractPaths,    // x: with stored paths
    Test,            // t
    List,            // l
    Technical,       // v
    Comment,         // c
    SelfExtracting,  // s
    Help,
    Version,
};

enum class Overwrite { Ask, Always, Never };

inline constexpr unsigned kMaxThreads = 256;

struct Options {
    Command command = Command::Help;
    std::string archive;                         // host path as given
    std::vector<std::string> files;              // host paths (packing) or entry patterns
    bool recurse = false;                        // -r
    std::vector<std::string> excludes;           // -x PATTERN
    bool namesFromInput = false;                 // -@
    bool nullSeparated = false;                  // --null
    char method = 'n';                           // -m s|f|l|n|m|u
    std::optional<std::string> targetDirectory;  // -o DIR
    Overwrite overwrite = Overwrite::Ask;        // -y, -n
    bool askPassword = false;                    // -p
    std::optional<std::string> passwordFile;     // --password-file F
    bool quiet = false;                          // -q
    int verbose = 0;                             // -v (more each time)
    bool json = false;                           // --json
    std::optional<uint32_t> volumeSize;          // -V SIZE
    unsigned threads = 0;                        // -j N; 0: every core
    bool hidden = false;                         // -H: hidden and system files too
    std::optional<std::string> commentFile;      // --comment F
    bool clearComment = false;                   // --clear (c)
    bool dos = false;        // --dos: no host entry written, the 8.3 view shown and extracted
    bool links = false;      // --links: links whose target leaves the target directory too
    bool toStdout = false;   // -c: extracted data to standard output
    bool lowercase = false;  // -L: 8.3 names in lower case on extraction
    std::optional<std::string> entryName;  // --entry NAME (c)
};

struct ParseResult {
    bool ok = false;
    std::string error;  // for the usage message
    Options options;
};

// Options may stand anywhere after the command, until "--". Short flags combine ("-ry"); an
// option with a value takes the rest of its word or the next word ("-mn", "-m n").
ParseResult ParseArguments(const std::vector<std::string>& args);

// The options' lines of --help, from the table that parses them.
std::string OptionsHelp();

bool IsPackingCommand(Command command);
bool NeedsArchive(Command command);

}  // namespace zeb::cli
