// child_process.h — runs a program (or a function in a forked copy of this process) as a real
// process for tests: arguments, working directory, how each standard stream is wired (text
// from this process, closed, a file, a terminal), more environment; signals while it runs;
// collects the exit code and both output streams. Shared by the tests of every folder
// (target zeb_os_testing).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::os::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    int signal = 0;     // the signal that ended it, 0 when it exited
    bool exited = false;
    std::string out, err;
};

// Standard input: a pipe this process writes (Write, CloseInput), /dev/null, no descriptor 0
// at all (or, with a path, descriptor 0 opened read-only on it).
enum class ChildInput { Pipe, Null, Closed };
// Standard output or error: a pipe collected into the result, /dev/null, a host file (its bytes
// go into the result at the end).
enum class ChildOutput { Pipe, Null, File };

struct ChildOptions {
    std::string workingDirectory = ".";
    ChildInput input = ChildInput::Pipe;
    std::string inputPath;  // ChildInput::Closed: opened as descriptor 0
    ChildOutput out = ChildOutput::Pipe, err = ChildOutput::Pipe;
    std::string outPath, errPath;  // ChildOutput::File
    // When set, all three streams are a new terminal of this size (columns, rows), the
    // child's controlling terminal; what the terminal shows goes into out.
    std::optional<std::pair<unsigned short, unsigned short>> terminal;
    std::vector<std::string> environment;  // NAME=value items added to this process's
};

// A child process, running until Wait (or the end of this object, which kills it).
class StartedChild {
  public:
    StartedChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options);
    // A forked copy of this process runs the function; what it returns is its exit code.
    StartedChild(const std::function<int()>& body, const ChildOptions& options);
    StartedChild(StartedChild&&) noexcept;
    StartedChild& operator=(StartedChild&&) noexcept;
    ~StartedChild();

    pid_t Pid() const;                   // -1 when it could not be started
    void Write(std::string_view bytes);  // to standard input (a pipe or the terminal)
    void CloseInput();
    void Signal(int signal) const;
    // Waits until the child blocks reading its standard input (no timer: /proc tells the system
    // call it waits in); false when it never does.
    bool WaitUntilReadingInput() const;
    // Reads standard error until it holds the text; false when the stream ends first.
    bool WaitForError(std::string_view text);
    const std::string& Err() const;  // standard error read so far
    // Reads the outputs to their end, waits for the child and closes its input.
    ChildResult Wait();

    struct State;  // the process and its streams (inside child_process.cpp only)

  private:
    std::unique_ptr<State> state_;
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
