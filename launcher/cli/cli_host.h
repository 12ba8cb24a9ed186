// cli_host.h — what the command line needs of the host besides files: its standard streams,
// terminal questions, the interrupt flag and host-style wildcards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::cli {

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
// ends at once, after the registered clean-up.
void InstallInterruptHandler();
bool Interrupted();

// Shell-style wildcard match of a host name or path ("*.o", "build/*"), as fnmatch does it.
bool HostWildcardMatch(std::string_view pattern, std::string_view text);

// One progress line on standard error, redrawn in place; only when standard error is a terminal
// and the run is not quiet.
class ProgressLine {
  public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    ~ProgressLine() { Clear(); }
    void SetTotal(uint64_t total) { total_ = total; }
    void SetName(std::string_view printable);
    void Add(uint64_t bytes);
    void Clear();  // removes the line before other output
    uint64_t Done() const { return done_; }

  private:
    void Draw();
    bool enabled_;
    bool shown_ = false;
    uint64_t total_ = 0, done_ = 0;
    int lastPercent_ = -1;
    std::string name_;
};

}  // namespace zeb::cli
