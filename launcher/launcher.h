// launcher.h — the launcher: work directory, leftovers, and the shell/engine run loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

inline constexpr int32_t kMinimumFreeBytes = 20000;

// The drive of the work directory: the start drive, then C:, D:, E:; a later drive wins only
// with strictly more free space (signed comparison, so an unmapped drive's -1 never wins).
struct WorkDriveChoice {
    int drive = 0;  // A = 1
    int32_t freeBytes = -1;
};
WorkDriveChoice ChooseWorkDrive(int startDrive, int32_t (*freeBytes)(int drive));

// "C:\WORK C:\ C:\TOOLS\ zebr": start, work and program directory, the launch word.
std::string CommandTail(std::string_view startDirectory, std::string_view workDirectory,
                        std::string_view programDirectory);

// What the first request record asks for, by its first characters (case-sensitive).
enum class NextStep { Reset, Quit, Engine };
NextStep NextStepOf(std::string_view firstRecord);

// A shell that fails on every start is not started for ever: the run stops at the
// kShellFailureLimit-th failed start in a row when those failures came within
// kShellFailureWindowMs.
inline constexpr int kShellFailureLimit = 5;
inline constexpr int64_t kShellFailureWindowMs = 10000;
class ShellFailures {
  public:
    // A failed start, at a time in milliseconds of a clock that never goes back; true when the
    // run must stop.
    bool Failed(int64_t nowMs);
    // A start that ended well: the count begins again.
    void Succeeded() { count_ = 0; }
    int InARow() const { return count_; }

  private:
    std::array<int64_t, kShellFailureLimit> times_{};  // the latest failures, a ring
    int count_ = 0;                                    // failures in a row
};

// The line that says why the run stopped after failed starts: how often the shell failed and
// with what exit word (exit code in the low byte; a non-zero high byte: ended by a signal).
std::string ShellFailureLine(int failures, uint16_t exitWord);

// The whole launcher run; returns the exit code (the fatal paths end the program themselves).
int RunLauncher();

}  // namespace zeb
