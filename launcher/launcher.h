// launcher.h — the launcher: work directory, leftovers, and the shell/engine run loop.
#pragma once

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

// The whole launcher run; returns the exit code (the fatal paths end the program themselves).
int RunLauncher();

}  // namespace zeb
