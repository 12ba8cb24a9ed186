// launcher.cpp — start-up checks, work-directory choice and the run loop of the launcher.
#include "launcher/launcher.h"

#include <chrono>

#include "engine/request_file.h"
#include "launcher/launcher_texts.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/find.h"
#include "os/input_end.h"
#include "os/keyboard.h"
#include "os/process.h"
#include "os/screen.h"
#include "os/work_lock.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

constexpr std::string_view kShellName = "mZEB.ovl";
constexpr std::string_view kEngineName = "rZEB.ovl";

// Whether a file of the directory has the name, compared as DOS compares names.
bool FileFound(std::string_view directory, std::string_view name) {
    os::Search search;
    os::SearchRec found;
    const std::string pattern = os::DosUpper(WorkFilePath(directory, name));
    return os::FindFirst(pattern, os::kAttrArchive | os::kAttrReadOnly, search, found) == 0;
}

void EraseIfFound(std::string_view directory, std::string_view name) {
    if (FileFound(directory, name)) os::Erase(WorkFilePath(directory, name));
}

// The program directory, always ending in a backslash; empty when no drive maps it.
std::string ProgramDirectory() {
    const std::string own = os::OwnProgramPath();
    if (own.empty()) return {};
    std::string directory = os::SplitPath(own).directory;
    if (directory.size() == 2 && directory[1] == ':') directory += '\\';
    return directory;
}

[[noreturn]] void EndWithLine(std::string_view line, int code) {
    os::WriteStdoutLine();
    os::WriteStdoutLine(line);
    os::Exit(code);
}

// Reads the first record of the request file; I/O errors end the program in the error window.
std::string FirstRequestRecord(const std::string& requestPath) {
    os::File request;
    if (const int error = os::Open(request, requestPath, os::Access::Read); error != 0)
        LauncherErrorExit(error);
    std::string first;
    if (const int error = ReadTextRecord(request, first); error != 0) LauncherErrorExit(error);
    os::Close(request);
    return first;
}

[[noreturn]] void QuitPath(const std::string& requestPath, const std::string& startDirectory,
                           int code = 0) {
    os::Erase(requestPath);
    os::ChangeDirectory(startDirectory);
    ShowCursor();
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextColor(os::kLightGray);
    os::TextBackground(os::kBlack);
    os::ClrScr();
    os::WriteStdoutLine(kExitBanner);
    os::Exit(code);
}

// Stops the run after the shell failed at every start: the screen keeps what the shell said.
[[noreturn]] void StopAfterShellFailures(const std::string& requestPath,
                                         const std::string& startDirectory, int failures,
                                         uint16_t exitWord) {
    os::Erase(requestPath);
    os::ChangeDirectory(startDirectory);
    ShowCursor();
    os::WriteStdoutLine();
    os::WriteStdoutLine(ShellFailureLine(failures, exitWord));
    os::WriteStdoutLine(kShellFailureHint1);
    os::WriteStdoutLine(kShellFailureHint2);
    os::Exit(1);
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool ShellFailures::Failed(int64_t nowMs) {
    times_[count_ % kShellFailureLimit] = nowMs;
    ++count_;
    if (count_ < kShellFailureLimit) return false;
    const int64_t first = times_[count_ % kShellFailureLimit];  // the oldest of the last ones
    return nowMs - first <= kShellFailureWindowMs;
}

std::string ShellFailureLine(int failures, uint16_t exitWord) {
    std::string line =
        std::string(kShellFailedPrefix) + std::to_string(failures) + std::string(kShellFailedTimes);
    if ((exitWord >> 8) != 0)
        line += std::string(kShellFailedSignal) + std::to_string(exitWord & 0xFF);
    else
        line += std::string(kShellFailedCode) + std::to_string(exitWord & 0xFF);
    return line + std::string(kShellFailedEnd);
}

WorkDriveChoice ChooseWorkDrive(int startDrive, int32_t (*freeBytes)(int drive)) {
    WorkDriveChoice best{startDrive, freeBytes(startDrive)};
    for (int drive = os::kDriveC; drive <= os::kDriveC + 2; ++drive) {
        const int32_t free = freeBytes(drive);
        if (free > best.freeBytes) best = {drive, free};
    }
    return best;
}

std::string CommandTail(std::string_view startDirectory, std::string_view workDirectory,
                        std::string_view programDirectory) {
    std::string tail(startDirectory);
    tail += ' ';
    tail += workDirectory;
    tail += ' ';
    tail += programDirectory;
    tail += ' ';
    tail += kLaunchWord;
    return tail;
}

NextStep NextStepOf(std::string_view firstRecord) {
    if (firstRecord.starts_with(kRequestReset)) return NextStep::Reset;
    if (firstRecord.starts_with(kRequestQuit)) return NextStep::Quit;
    return NextStep::Engine;
}

int RunLauncher() {
    os::Delay(500);
    const std::string programDirectory = ProgramDirectory();
    if (programDirectory.empty()) EndWithLine(kProgramDirectoryUnmapped, 1);
    if (!FileFound(programDirectory, kEngineName)) EndWithLine(kEngineMissing, 0);

    const std::string startDirectory = os::CurrentDirectory();
    const int startDrive = startDirectory.empty() ? os::CurrentDrive() : startDirectory[0] - 64;
    const WorkDriveChoice choice = ChooseWorkDrive(startDrive, os::FreeBytes);
    const std::string workDirectory = std::string(1, static_cast<char>('@' + choice.drive)) + ":\\";
    if (choice.freeBytes < kMinimumFreeBytes) EndWithLine(kTooLittleSpace, 1);

    // Held until the program ends; a second run on this work directory is refused before it
    // erases anything.
    os::WorkLock lock;
    int lockError = 0;
    switch (os::LockWorkDirectory(workDirectory, kLockFileName, lock, lockError)) {
        case os::LockResult::Locked:
            break;
        case os::LockResult::HeldElsewhere:
            EndWithLine(std::string(kAlreadyRunning) + workDirectory + "!", 1);
        case os::LockResult::Failed:
            LauncherErrorExit(lockError);
    }
    // The lock stays held until the program ends; its file goes with every end from here on
    // (also a missing shell, an I/O error, a signal), so that a run leaves nothing behind.
    os::AtExit([path = WorkFilePath(workDirectory, kLockFileName)] { os::Erase(path); });

    for (std::string_view name : {kRequestFileName, kTempArchiveName, kDeleteListName})
        EraseIfFound(workDirectory, name);
    if (!FileFound(programDirectory, kShellName)) EndWithLine(kShellMissing, 0);

    const std::string requestPath = WorkFilePath(workDirectory, kRequestFileName);
    const std::string tail = CommandTail(startDirectory, workDirectory, programDirectory);
    ShellFailures failures;
    for (;;) {
        ShowCursor();
        os::WriteStdoutLine();
        uint16_t exitWord = 0;
        if (os::Execute(os::DosUpper(programDirectory + std::string(kShellName)), tail, exitWord) !=
            0)
            EndWithLine(kShellMissing, 0);  // removed while the run went on
        if (exitWord != 0) {
            // Without input a restarted shell would fail again at once, for ever.
            if (os::StandardInputEnded()) QuitPath(requestPath, startDirectory, 1);
            if (failures.Failed(NowMs()))
                StopAfterShellFailures(requestPath, startDirectory, failures.InARow(), exitWord);
            continue;
        }
        failures.Succeeded();

        os::WriteStdoutLine();
        ShowCursor();
        const NextStep step = NextStepOf(FirstRequestRecord(requestPath));
        if (step == NextStep::Reset) continue;
        if (step == NextStep::Quit) QuitPath(requestPath, startDirectory);

        os::WriteStdoutLine();
        if (os::Execute(os::DosUpper(programDirectory + std::string(kEngineName)), tail,
                        exitWord) != 0 ||
            exitWord != 0)
            QuitPath(requestPath, startDirectory);
    }
}

}  // namespace zeb
