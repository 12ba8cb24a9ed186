// engine_testing.h — test helpers for the engine and the self-extractor: a sandbox of drive
// folders, request files, archives read back (the hand-built ones come from
// archive/testing), and running the real programs headless.
// Linked into tests only (target zeb_engine_testing).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/testing/archive_builder.h"
#include "engine/request_file.h"
#include "os/testing/testing.h"

namespace zeb::testing {

// Host files as bytes; a write creates the missing folders on the way.
Bytes ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view bytes);
void WriteHostFile(const std::string& path, const Bytes& bytes);
using os::testing::HostFileExists;
// Names below a host directory, sorted, recursive, with '/' between levels.
std::vector<std::string> HostTree(const std::string& directory);
Bytes Repeat(std::string_view text, size_t bytes);  // the text repeated to a length
std::string RepeatText(std::string_view text, size_t times);
std::string Join(const std::vector<std::string>& lines);  // with line ends, for messages
// Code page 437 text as the screen log shows it (UTF-8).
std::string Cp437(std::string_view text);
Bytes RandomBytes(size_t bytes, uint32_t seed);

// A file of the source tree ("archive/archive_format.cpp"): real text for the tests.
Bytes SourceFile(std::string_view relativePath);

// A request file on the host: records 1 to 8, then the list.
void WriteRequest(const std::string& hostPath, const RequestHeader& header,
                  const std::vector<std::string>& list);
// Every record from record 9 on.
std::vector<std::string> ReadRequestList(const std::string& hostPath);

// Offsets of every entry header of an archive, and its entries decoded.
struct ParsedEntry {
    uint32_t offset = 0;
    EntryHeader header;
    std::string path;
};
struct ParsedArchive {
    bool ok = false;
    ArchiveHeader header;
    std::string comment;
    std::vector<ParsedEntry> entries;
};
ParsedArchive ParseArchive(const Bytes& archive, uint32_t base = 0);

// A program directory and drive folders in a fresh temporary directory. Drives: C: (files),
// E: (work directory), P: (program directory); more with MapDrive. The zebos.cnf of the program
// directory maps them and sets a screen log.
class Sandbox {
  public:
    explicit Sandbox(std::string_view name);
    // Host directory of a drive (created when mapped).
    std::string Drive(char letter) const;
    // Host path of a DOS path on a mapped drive: "C:\SUB\A.TXT".
    std::string Host(std::string_view dosPath) const;
    void MapDrive(char letter, uint32_t floppyCapacity = 0);
    void SetMemory(uint32_t bytes) { memory_ = bytes; }
    // The threads the programs run on (ZEB_THREADS); unset: every core.
    void SetThreads(unsigned count) { threads_ = count; }
    std::optional<unsigned> Threads() const { return threads_; }
    // Copies a built program (ZEB_PROGRAM_DIR) into the program directory.
    void InstallProgram(std::string_view name);
    // zebos.cnf text for a directory (written into the program directory by the runs).
    std::string ConfigText() const;
    const std::string& Root() const { return root_; }
    std::string ProgramDir() const { return Drive('P'); }
    std::string RequestHostPath() const { return Host("E:\\rqstfZEB.&&&"); }

  private:
    std::string root_;
    struct Mapped {
        char letter;
        uint32_t capacity;
    };
    std::vector<Mapped> drives_;
    std::optional<uint32_t> memory_;
    std::optional<unsigned> threads_;
};

// The screen as the headless backend logged it at one key wait (or at the end): 25 rows.
struct Frame {
    std::vector<std::string> rows;  // UTF-8, index 0 = row 1
    std::string Row(int row) const {
        return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
    }
    // Columns c1..c2 (1-based) of a row.
    std::string Text(int row, int c1, int c2 = 80) const;
    bool Contains(std::string_view text) const;
    // 1-based column where the text starts on a row, 0 when it is not there.
    int Find(int row, std::string_view text) const;
};

struct RunResult {
    int exitCode = -1;
    std::vector<Frame> frames;  // one per key wait, the last one at the end
    std::string out, err;       // standard output and error
    const Frame& Last() const;
    // Lines of the working window (rows 3-18, columns 2-79) of the last frame, trailing blanks cut.
    std::vector<std::string> WorkLines() const;
};

// Called at each key wait with the screen; returns the keys to send (terminal bytes), or none
// to end the input (a program waiting after that ends with exit code 1).
using KeyFeed = std::function<std::optional<std::string>(const Frame& frame, int index)>;
// Keys from a list, one key per wait ("J\r" is two keys for two waits): every blocking read
// logs a frame, even when its input is already there. An empty item sends nothing at its wait.
KeyFeed Keys(std::vector<std::string> keys);

// Runs a program of the sandbox's program directory (or any host file) with arguments, in a host
// working directory, feeding keys wait by wait through the screen log. typedAhead is input
// that is there before the program starts (keys typed ahead, which polls for Esc see).
RunResult RunProgram(const Sandbox& sandbox, const std::string& programHostPath,
                     const std::vector<std::string>& args, const std::string& hostCwd,
                     const KeyFeed& feed = {}, std::string_view typedAhead = {});

// The engine RZEB.ovl of the sandbox, started as the launcher starts it (start directory from
// the host working directory's DOS view; work directory E:\, program directory P:\).
RunResult RunEngine(const Sandbox& sandbox, const RequestHeader& header,
                    const std::vector<std::string>& list, std::string_view startDosDirectory,
                    const KeyFeed& feed = {}, std::string_view typedAhead = {});

// A request header for a command with the defaults the shell writes.
RequestHeader MakeHeader(std::string_view command, std::string_view archivePath,
                         std::string_view targetDirectory = "C:\\");

}  // namespace zeb::testing
