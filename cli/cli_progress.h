// cli_progress.h — the entry drivers' progress for the command line: no screen, the bytes go to
// the progress line on standard error, and Ctrl+C stands for Esc.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/entry_progress.h"
#include "cli/cli_host.h"

namespace zeb::cli {

class CliProgress : public EntryProgress {
  public:
    explicit CliProgress(ProgressLine& line) : line_(line) {}
    void BlockDone(uint32_t rawBytes) override { line_.Add(rawBytes); }
    void EntryDone() override {}
    bool EscPressed() override { return Interrupted(); }
    // The drivers' file lines belong to the screen; the command line prints its own.
    void NewLine() override {}
    void WriteText(std::string_view) override {}
    void MoveToColumn(int) override {}

  private:
    ProgressLine& line_;
};

}  // namespace zeb::cli
