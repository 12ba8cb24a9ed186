// cli_host.h — what the command line needs of the host besides files (the console services of
// os/console.h, named here as the command line's own) and its progress line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/console.h"

namespace zeb::cli {

using os::AskLine;
using os::HostWildcardMatch;
using os::InstallInterruptHandler;
using os::Interrupted;
using os::ReadAllInput;
using os::StderrIsTerminal;
using os::StdinIsTerminal;
using os::WriteErr;
using os::WriteOut;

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
