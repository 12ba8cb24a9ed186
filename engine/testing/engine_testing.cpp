// engine_testing.cpp — sandbox, request files, hand-built archives and the headless runner.
#include "engine/testing/engine_testing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "codec/stream_format.h"
#include "os/codepage.h"
#include "os/dos.h"
#include "os/process.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb::testing {
namespace fs = std::filesystem;

// Builds host folders that stand for DOS drives, runs a real program on them and turns its screen
// log into frames for tests. Sandbox supplies the folders and the configuration text, and
// WriteRequest packs a request into fixed-size records. RunEngine writes both files afresh and
// hands over to RunProgram, which reads the log FIFO, cuts it up with TakeFrames and asks the
// KeyFeed for input frame by frame. InstallProgram must have copied the program first, and
// ConfigText and RunProgram must agree on the FIFO's name. ParseArchive and ReadRequestList decode
// results back from bytes.
Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteHostFile(const std::string& path, const Bytes& bytes) {
    WriteHostFile(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> HostTree(const std::string& directory) {
    std::vector<std::string> names;
    // With an error code, a missing directory gives an empty list instead of an exception.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(directory, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        names.push_back(fs::relative(it->path(), directory).generic_string());
    }
    // Directory iteration has no fixed order; sorting lets a test compare the list with an
    // expected one.
    std::sort(names.begin(), names.end());
    return names;
}

// Cuts the last repetition where the length is reached: "abc" to 5 bytes gives "abcab". The text
// must not be empty unless the length is 0, because the index is taken modulo its size.
Bytes Repeat(std::string_view text, size_t bytes) {
    Bytes out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(text[i % text.size()]);
    return out;
}

std::string RepeatText(std::string_view text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string Cp437(std::string_view text) { return os::Cp437ToUtf8(text); }

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on any
// platform. Each byte is the top 8 bits of one 32-bit number.
Bytes RandomBytes(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(bytes);
    for (auto& b : out) b = static_cast<uint8_t>(random() >> 24);
    return out;
}

// A path that cannot be opened gives empty bytes, not an error, because ReadHostFile does not
// report a failed open.
Bytes SourceFile(std::string_view relativePath) {
    return ReadHostFile(std::string(ZEB_SOURCE_DIR) + "/" + std::string(relativePath));
}

void WriteRequest(const std::string& hostPath, const RequestHeader& header,
                  const std::vector<std::string>& list) {
    std::string bytes;
    auto add = [&](std::string_view text) {
        const os::Record record = MakeRecord(text);
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    };
    for (const std::string& record : HeaderRecords(header)) add(record);
    for (const std::string& item : list) add(item);
    WriteHostFile(hostPath, bytes);
}

// Skips the eight header records by size alone, without decoding them. A file with no ninth record
// gives an empty list, and an incomplete record at the end is left out.
std::vector<std::string> ReadRequestList(const std::string& hostPath) {
    const Bytes bytes = ReadHostFile(hostPath);
    std::vector<std::string> list;
    for (size_t at = 8 * os::kRecordSize; at + os::kRecordSize <= bytes.size();
         at += os::kRecordSize) {
        os::Record record{};
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), os::kRecordSize, record.begin());
        list.push_back(RecordText(record));
    }
    return list;
}

// Walks the archive that begins at base and must reach exactly to the end of the bytes. ok becomes
// true only when the last entry ends there; on an early return it stays false, while the header
// and the entries decoded so far are kept. An archive with no entries is ok when its comment ends
// the file.
ParsedArchive ParseArchive(const Bytes& archive, uint32_t base) {
    ParsedArchive parsed;
    if (archive.size() < base + kArchiveHeaderSize) return parsed;
    parsed.header = DecodeArchiveHeader(
        std::span<const uint8_t, kArchiveHeaderSize>(archive.data() + base, kArchiveHeaderSize));
    size_t at = base + kArchiveHeaderSize;
    if (at + parsed.header.commentLength > archive.size()) return parsed;
    parsed.comment.assign(
        archive.begin() + static_cast<ptrdiff_t>(at),
        archive.begin() + static_cast<ptrdiff_t>(at + parsed.header.commentLength));
    at += parsed.header.commentLength;
    while (at < archive.size()) {
        if (at + kEntryHeaderSize > archive.size()) return parsed;
        const std::optional<EntryHeader> h = DecodeEntryHeader(
            std::span<const uint8_t, kEntryHeaderSize>(archive.data() + at, kEntryHeaderSize));
        // The length must cover the header, path and comment, which keeps the path copy below
        // inside the entry and moves the walk on by at least one entry header, so the loop ends.
        if (!h || h->entryLength < kEntryHeaderSize + h->pathLength + h->commentLength ||
            at + h->entryLength > archive.size()) {
            return parsed;
        }
        ParsedEntry entry;
        // Offsets count from the start of the archive, not of the file: with base 1000, an entry
        // at byte 1100 gets offset 100.
        entry.offset = static_cast<uint32_t>(at - base);
        entry.header = *h;
        entry.path.assign(
            archive.begin() + static_cast<ptrdiff_t>(at + kEntryHeaderSize),
            archive.begin() + static_cast<ptrdiff_t>(at + kEntryHeaderSize + h->pathLength));
        parsed.entries.push_back(entry);
        at += h->entryLength;
    }
    parsed.ok = true;
    return parsed;
}

// ---- Sandbox ------------------------------------------------------------------------------

Sandbox::Sandbox(std::string_view name) : root_(os::testing::TempDir(name)) {
    drives_ = {{'C', 0}, {'E', 0}, {'P', 0}};
    for (const Mapped& d : drives_) fs::create_directories(Drive(d.letter));
}

std::string Sandbox::Drive(char letter) const {
    return root_ + "/drive_" + std::string(1, static_cast<char>(std::tolower(letter)));
}

// Drops the first two characters, the letter and colon, and turns backslashes into slashes:
// "C:\SUB\A.TXT" becomes <root>/drive_c/SUB/A.TXT. Upper and lower case in the rest stay as given,
// which matters on a host that tells them apart. An empty path means the folder of drive C:.
std::string Sandbox::Host(std::string_view dosPath) const {
    std::string path = Drive(dosPath.empty() ? 'C' : dosPath[0]);
    std::string_view rest = dosPath.size() > 2 ? dosPath.substr(2) : std::string_view{};
    for (char c : rest) path += c == '\\' ? '/' : c;
    return path;
}

void Sandbox::MapDrive(char letter, uint32_t floppyCapacity) {
    // A letter that is already mapped only gets the new capacity; its folder and files stay, and
    // ConfigText keeps a single line for it.
    for (Mapped& d : drives_) {
        if (d.letter == letter) {
            d.capacity = floppyCapacity;
            return;
        }
    }
    drives_.push_back({letter, floppyCapacity});
    fs::create_directories(Drive(letter));
}

void Sandbox::InstallProgram(std::string_view name) {
    const fs::path from = fs::path(ZEB_PROGRAM_DIR) / std::string(name);
    const fs::path to = fs::path(ProgramDir()) / std::string(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Adds the owner's rights to those the copy has, so that it can be executed and later
    // overwritten.
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
}

// C: and D: are first set to none and the mapped drives follow, so C: has two lines and its folder
// comes last. D: stays none unless MapDrive adds it. Capacity and memory are written only when
// set.
std::string Sandbox::ConfigText() const {
    std::string text = "# test sandbox\ndrive C: none\ndrive D: none\n";
    for (const Mapped& d : drives_) {
        text += "drive " + std::string(1, d.letter) + ": " + Drive(d.letter);
        if (d.capacity != 0) text += " capacity " + std::to_string(d.capacity);
        text += "\n";
    }
    if (memory_) text += "memory " + std::to_string(*memory_) + "\n";
    // RunProgram creates and reads the FIFO of this name; change both together.
    text += "screenlog " + root_ + "/screen.fifo\n";
    return text;
}

// ---- Frames and runs ------------------------------------------------------------------------

namespace {

// Splits UTF-8 text into code points, so columns count characters.
std::vector<std::string> CodePoints(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: 0xE2, which starts the box-drawing
        // characters, gives 3 bytes for one column. The text must be valid UTF-8; a sequence cut
        // off at the end becomes a shorter last item.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string Frame::Text(int row, int c1, int c2) const {
    const std::vector<std::string> cells = CodePoints(Row(row));
    std::string out;
    // c1 must be at least 1, as column 1 is cells[0]. A row shorter than c2 gives just the columns
    // it has, without padding.
    for (int c = c1; c <= c2 && c <= static_cast<int>(cells.size()); ++c) out += cells[c - 1];
    return out;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool Frame::Contains(std::string_view text) const {
    for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

int Frame::Find(int row, std::string_view text) const {
    const std::string line = Row(row);
    const size_t at = line.find(text);
    if (at == std::string::npos) return 0;
    // The search gives a byte offset, and counting the code points before it gives the column:
    // behind one 3-byte frame character the offset is 3 and the column 2.
    return static_cast<int>(CodePoints(line.substr(0, at)).size()) + 1;
}

const Frame& RunResult::Last() const {
    // Static, so the reference stays valid when the run logged no frame.
    static const Frame empty;
    return frames.empty() ? empty : frames.back();
}

std::vector<std::string> RunResult::WorkLines() const {
    std::vector<std::string> lines;
    // Blank rows between lines are kept and only those at the end are dropped, so item i is screen
    // row i + 3.
    for (int row = 3; row <= 18; ++row) {
        std::string line = Last().Text(row, 2, 79);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

KeyFeed Keys(std::vector<std::string> keys) {
    // One key per wait: every blocking read logs a frame, even when input is already there.
    std::vector<std::string> single;
    for (const std::string& item : keys) {
        if (item.empty()) single.emplace_back();  // a wait that gets nothing
        for (size_t i = 0; i < item.size();) {
            size_t n = 1;
            // An escape sequence is one key: ESC, then [ or O, then bytes up to the first one from
            // 0x40 to 0x7E. For ESC [ 5 ~ n starts at 2, passes the 5 and takes in the ~, giving 4
            // bytes. An ESC followed by anything else is a key of its own.
            if (item[i] == '\x1b' && i + 1 < item.size() &&
                (item[i + 1] == '[' || item[i + 1] == 'O')) {
                n = 2;
                while (i + n < item.size() && !(item[i + n] >= 0x40 && item[i + n] <= 0x7E)) ++n;
                if (i + n < item.size()) ++n;
            } else if (static_cast<unsigned char>(item[i]) >= 0xC0) {
                // Takes the continuation bytes along, so a UTF-8 character is sent whole at one
                // wait.
                while (i + n < item.size() &&
                       (static_cast<unsigned char>(item[i + n]) & 0xC0) == 0x80)
                    ++n;
            }
            single.push_back(item.substr(i, n));
            i += n;
        }
    }
    // The index counts waits from 0. Past the last key the feed returns nothing, on which
    // RunProgram closes the program's input.
    return [single = std::move(single)](const Frame&, int index) -> std::optional<std::string> {
        if (index < static_cast<int>(single.size())) return single[static_cast<size_t>(index)];
        return std::nullopt;
    };
}

namespace {

// Cuts complete frames (25 rows and a line of 80 '=') off the front of the log text.
void TakeFrames(std::string& pending, std::vector<Frame>& frames) {
    const std::string separator = std::string(80, '=') + "\n";
    for (;;) {
        // Without a separator the rest is an unfinished frame; it stays in pending until a later
        // read completes it.
        const size_t end = pending.find(separator);
        if (end == std::string::npos) return;
        Frame frame;
        std::istringstream in(pending.substr(0, end));
        for (std::string line; std::getline(in, line);) frame.rows.push_back(line);
        frames.push_back(std::move(frame));
        pending.erase(0, end + separator.size());
    }
}

}  // namespace

// Expects a configuration that names this FIFO to be in place already, as RunEngine writes it. If
// the FIFO cannot be made or the program cannot be started, the result keeps its exit code of -1
// and has no frames.
RunResult RunProgram(const Sandbox& sandbox, const std::string& programHostPath,
                     const std::vector<std::string>& args, const std::string& hostCwd,
                     const KeyFeed& feed, std::string_view typedAhead) {
    RunResult result;
    const std::string fifo = sandbox.Root() + "/screen.fifo";
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) return result;
    // Read and write: the log never reads as ended while the program closes it between frames.
    const int log = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (log < 0) return result;
    os::testing::ChildOptions options;
    options.workingDirectory = hostCwd;
    // The loop below reads only the screen log. Output sent to files cannot fill a pipe and block
    // the program in the meantime.
    options.out = options.err = os::testing::ChildOutput::File;
    options.outPath = sandbox.Root() + "/stdout.txt";
    options.errPath = sandbox.Root() + "/stderr.txt";
    if (sandbox.Threads())
        options.environment.push_back(std::string(os::kThreadsVariable) + "=" +
                                      std::to_string(*sandbox.Threads()));
    os::testing::StartedChild child(programHostPath, args, options);
    const pid_t pid = child.Pid();
    if (pid < 0) return result;
    // Goes in before any frame is answered, so it is ahead of all keys from the feed.
    if (!typedAhead.empty()) child.Write(typedAhead);
    // A process descriptor becomes readable when the process ends, so one poll can wait for the
    // log and for the exit together.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::signal(SIGPIPE, SIG_IGN);

    std::string pending;
    // Takes what the screen log holds now into frames.
    const auto readLog = [&] {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(log, buffer, sizeof buffer);
            // The log is open without blocking, so read fails once the FIFO is empty, and that
            // ends the loop.
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
        }
        TakeFrames(pending, result.frames);
    };
    // Counts the frames already given to the feed. One read can bring several frames, and each
    // must be answered once and in order.
    size_t answered = 0;
    bool exited = false, inputOpen = true;
    while (!exited) {
        pollfd fds[2] = {{log, POLLIN, 0}, {pidFd, POLLIN, 0}};
        // A guard against a hanging program, not a measure of time.
        const int ready = ::poll(fds, pidFd >= 0 ? 2 : 1, 120000);
        // The limit starts again with each poll, so it ends a program that has been silent for two
        // minutes, not one that runs long.
        if (ready == 0) {
            child.Signal(SIGKILL);
            break;
        }
        // The log is read before the exit is looked at, so frames that arrive together with the
        // exit are kept but not answered.
        if (fds[0].revents & POLLIN) readLog();
        if (pidFd >= 0 && (fds[1].revents & POLLIN)) exited = true;
        while (!exited && answered < result.frames.size()) {
            const int index = static_cast<int>(answered);
            ++answered;
            std::optional<std::string> keys;
            // With no feed, keys stays empty and the input is closed at the first frame.
            if (feed) keys = feed(result.frames[answered - 1], index);
            if (keys && inputOpen) {
                child.Write(*keys);
            } else if (inputOpen) {
                // Closed once and for good: later frames are still passed to the feed, but its
                // keys are dropped.
                child.CloseInput();
                inputOpen = false;
            }
        }
    }
    const os::testing::ChildResult ended = child.Wait();
    // Read once more after the wait, when the program can write nothing further; this picks up
    // what it logged between the last read and its end.
    readLog();
    if (pidFd >= 0) ::close(pidFd);
    ::close(log);
    ::unlink(fifo.c_str());
    // Follows the shell's convention for a signal: a program killed by SIGKILL, number 9, gives
    // 137.
    result.exitCode = ended.exited ? ended.exitCode : 128 + ended.signal;
    result.out = ended.out;
    result.err = ended.err;
    return result;
}

RunResult RunEngine(const Sandbox& sandbox, const RequestHeader& header,
                    const std::vector<std::string>& list, std::string_view startDosDirectory,
                    const KeyFeed& feed, std::string_view typedAhead) {
    // Written for each run, so drives, memory or capacity changed since the last run take effect.
    WriteHostFile(sandbox.ProgramDir() + "/zebos.cnf", sandbox.ConfigText());
    WriteRequest(sandbox.RequestHostPath(), header, list);
    const std::vector<std::string> args = {std::string(startDosDirectory), "E:\\", "P:\\",
                                           std::string(kLaunchWord)};
    return RunProgram(sandbox, sandbox.ProgramDir() + "/RZEB.ovl", args,
                      sandbox.Host(startDosDirectory), feed, typedAhead);
}

RequestHeader MakeHeader(std::string_view command, std::string_view archivePath,
                         std::string_view targetDirectory) {
    RequestHeader header;
    header.command = command;
    header.archivePath = archivePath;
    header.targetDirectory = targetDirectory;
    header.options.methodLetter = 'n';
    return header;
}

}  // namespace zeb::testing
