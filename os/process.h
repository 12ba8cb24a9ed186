// process.h — program execution, own path, exit with registered clean-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::os {

// Starts a program by its full DOS path with the blank-separated command tail and waits.
// exitWord: exit code in the low byte, termination kind in the high byte (a child killed by a
// signal gives a non-zero word). Returns a DOS error number (kFileNotFound when missing).
// While the child runs, Ctrl+C is the child's; TERM and HUP sent to this program go to the
// child, and this program ends by that signal (its exit actions run) once the child has ended.
int Execute(std::string_view programPath, std::string_view commandTail, uint16_t& exitWord);

// The running program's own full DOS path ("C:\TOOLS\ZEB"), from /proc/self/exe. Empty when
// no drive maps it.
std::string OwnProgramPath();
// Host directory of the running program (for zebos.cnf, which is read before the drive table).
std::string OwnHostDirectory();

// Installs the platform: reads zebos.cnf from the program's directory (a bad line ends the
// program with a message naming file, line and fault, exit code 1), sets up the drive table,
// the memory budget, the printer and the screen backend. Every main calls it first; a program
// that never draws (the launcher's command line) passes Screen::None and so runs in a terminal
// of any size.
enum class Screen { Terminal, None };
// A zebos.cnf that cannot be read or parsed ends the program with a message and configExit.
void StartPlatform(int argc, char** argv, Screen screen = Screen::Terminal, int configExit = 1);

// The program's parameters as StartPlatform received them, in code page 437 (Execute passes a
// command tail as UTF-8 arguments; this turns them back). ParamStr(0) is the program's path.
int ParamCount();
std::string ParamStr(int index);

// Ends the program: runs the registered exit actions (newest first: erase a half-written
// output file, restore the terminal), then exits with the code.
[[noreturn]] void Exit(int code);
// Registers an action for Exit and for fatal signals; returns an id to unregister it with.
int AtExit(std::function<void()> action);
void CancelAtExit(int id);

// The threads a program packs and unpacks on: the count in the environment variable
// ZEB_THREADS when it holds one from 1 to kMaxHostThreads, else one per core. Read once.
inline constexpr std::string_view kThreadsVariable = "ZEB_THREADS";
inline constexpr unsigned kMaxHostThreads = 256;
unsigned HostThreads();

// Standard output as DOS programs used it: text in code page 437, converted for the terminal.
void WriteStdout(std::string_view cp437);
void WriteStdoutLine(std::string_view cp437 = {});

}  // namespace zeb::os
