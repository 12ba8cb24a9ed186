// child_process.h — runs a program as a real process for tests: arguments, working directory,
// standard input bytes, more environment; collects the exit code and both output streams.
// Shared by the tests of every folder (target zeb_os_testing).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zeb::os::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out, err;
};

// Runs the host program with the arguments in a host working directory; standard input is
// the given bytes, then end of input. The environment is this process's, with the extra
// NAME=value items added.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDirectory, const std::string& input = {},
                     const std::vector<std::string>& extraEnvironment = {});

// Copies a host file, keeping it executable.
void CopyProgram(const std::string& from, const std::string& to);

// The id of a process that has ended and been reaped: no process has it now.
pid_t EndedProcessId();

}  // namespace zeb::os::testing
