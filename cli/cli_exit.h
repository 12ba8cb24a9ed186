// cli_exit.h — the exit codes of the command line and how a run collects them.
#pragma once

#include <string_view>

namespace zeb::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWarning = 1;  // something was skipped
inline constexpr int kExitFatal = 2;
inline constexpr int kExitBadCheck = 3;   // check value mismatch
inline constexpr int kExitBadConfig = 4;  // zebos.cnf cannot be read or parsed
inline constexpr int kExitDiskFull = 5;
inline constexpr int kExitCannotOpen = 6;
inline constexpr int kExitUsage = 7;
inline constexpr int kExitNoMemory = 8;
inline constexpr int kExitDamaged = 9;  // not an archive, or a damaged one
inline constexpr int kExitWrongPassword = 10;
inline constexpr int kExitInterrupted = 130;

// The worst of several outcomes: when a run meets more than one kind, the exit code is the
// first of 130, 2, 7, 5, 6, 8, 9, 3, 10, 1 that occurred.
int Worse(int a, int b);

class Outcome {
  public:
    void Raise(int code) { code_ = Worse(code_, code); }
    int Code() const { return code_; }

  private:
    int code_ = kExitOk;
};

// "zeb: " and the message on standard error, with a line end.
void Complain(std::string_view message);

// Ends the program: the registered clean-up erases half-written outputs first.
[[noreturn]] void EndRun(int code);

}  // namespace zeb::cli
