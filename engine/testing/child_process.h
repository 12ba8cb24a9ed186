// child_process.h — runs a program as a real process for tests: arguments, working directory,
// standard input bytes; collects the exit code and both output streams.
#pragma once

#include <string>
#include <vector>

#include "os/testing/testing.h"

namespace zeb::testing {

using os::testing::HostFileExists;
using os::testing::ReadHostText;
using os::testing::WriteHostText;

struct ChildResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out, err;
};

// Runs the host program with the arguments in a host working directory; standard input is
// the given bytes, then end of input.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDirectory, const std::string& input = {});

// Copies a host file, keeping it executable.
void CopyProgram(const std::string& from, const std::string& to);

}  // namespace zeb::testing
