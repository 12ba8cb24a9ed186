// engine_start.cpp — the engine's start-up in its fixed order, and the dispatch table.
#include "engine/engine_start.h"

#include <array>

#include "engine/commands.h"
#include "engine/engine_texts.h"
#include "engine/request_file.h"
#include "os/devices.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/find.h"
#include "os/process.h"
#include "os/rewrite.h"
#include "os/screen.h"
#include "support/fatal_exit.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

constexpr size_t kCriticalLineWidth = 78;

// Where the working window's cursor stood when a critical error came (1-based, in the window).
int savedColumn = 1, savedRow = 1;

void NoPreparation(EngineRun&) {}
void WithoutPaths(EngineRun& run) { run.extractWithoutPaths = true; }
void WithPaths(EngineRun& run) { run.extractWithoutPaths = false; }
void TestOnly(EngineRun& run) { run.testMode = true; }

// First match wins; comparisons are exact.
constexpr std::array<DispatchEntry, 9> kDispatch = {{
    {kRequestAdd, NoPreparation, RunAdd},
    {kRequestFreshen, NoPreparation, RunFreshen},
    {kRequestUpdate, NoPreparation, RunUpdate},
    {kRequestExtract, WithoutPaths, RunExtract},
    {kRequestVolumes, NoPreparation, RunCreateMva},
    {kRequestSelfExtracting, NoPreparation, RunCreateSea},
    {kRequestExtractPaths, WithPaths, RunExtract},
    {kRequestExtractVolumes, WithPaths, RunExtractMva},
    {kRequestTest, TestOnly, RunTest},
}};

// Light grey on black over the whole screen, cursor shown: the screen the engine leaves.
[[noreturn]] void ClearAndExit(int code) {
    ShowCursor();
    os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    os::TextColor(os::kLightGray);
    os::TextBackground(os::kBlack);
    os::ClrScr();
    os::Exit(code);
}

// A new archive is written under a private name beside it; at the normal end of the command it
// takes its name, or is removed again when no command wrote it, so that neither an empty file
// nor a half-written one (the program killed on the way) is ever left under the archive's name.
void PlaceNewArchive(EngineRun& run) {
    if (run.archiveExisted) return;
    if (run.archive.IsOpen()) os::Close(run.archive);
    os::File check;
    if (os::Open(check, run.archiveWritePath, os::Access::Read) != 0) return;
    uint32_t size = 0;
    const int error = os::Size(check, size);
    if (error == 0 && size > 0 && run.archiveWritePath != run.archivePath)
        CheckOrExit(os::GiveNewFileMode(check));
    os::Close(check);
    CheckOrExit(error);
    if (size == 0) {
        os::Erase(run.archiveWritePath);
    } else if (run.archiveWritePath != run.archivePath) {
        CheckOrExit(os::Rename(run.archiveWritePath, run.archivePath));
    }
}

}  // namespace

bool ValidLaunch(const std::vector<std::string_view>& parameters) {
    return parameters.size() == 4 && parameters[3] == kLaunchWord;
}

uint8_t AttributeMaskOf(int32_t fileTypes) {
    uint8_t mask = os::kAttrReadOnly | os::kAttrArchive;
    if ((fileTypes & 1) != 0) mask |= os::kAttrHidden;
    if ((fileTypes & 2) != 0) mask |= os::kAttrSystem;
    return mask;
}

std::string_view CriticalErrorText(int code) {
    if (code < 0 || code >= static_cast<int>(kCriticalTexts.size())) return kOtherCriticalText;
    const std::string_view text = kCriticalTexts[static_cast<size_t>(code)];
    return text.empty() ? kOtherCriticalText : text;
}

std::string CriticalErrorLine(int code) {
    std::string line = std::string(CriticalErrorText(code)) + std::string(kCriticalChoice);
    if (line.size() < kCriticalLineWidth) line.append(kCriticalLineWidth - line.size(), ' ');
    return line;
}

os::CriticalAnswer EngineCriticalHandler(int code) {
    const std::string line = CriticalErrorLine(code);
    if (os::WhereY() < 22) {
        savedColumn = os::WhereX();
        savedRow = os::WhereY();
    }
    os::Sound(400, 100);
    ShowStatusLine(line, kCriticalLineColor);
    char answer = 0;
    do {
        answer = os::DosUpper(WaitKey());
    } while (answer != 'A' && answer != 'W');
    ShowStatusLine(std::string(64, ' '), 0);
    os::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kBlue);
    ShowCursor();
    os::GotoXY(savedColumn, savedRow);
    if (answer == 'W') return os::CriticalAnswer::Retry;
    SetCriticalAbort(true);
    return os::CriticalAnswer::Fail;
}

std::string ArchiveDisplayName(std::string_view name, std::string_view extension) {
    std::string display = std::string(name) + std::string(extension);
    if (display.size() > 12) display.resize(12);
    if (!display.empty() && display.back() == '.') display.pop_back();
    return display;
}

EngineRequest ParseEngineRequest(const std::array<std::string, kHeaderRecordCount>& records) {
    EngineRequest parsed;
    parsed.command = records[kCommandRecord - 1];
    parsed.archivePath = records[kArchiveRecord - 1];
    parsed.targetDirectory = records[kTargetRecord - 1];
    const RequestNumbers numbers = ParseNumbersRecord(records[kNumbersRecord - 1]);
    parsed.selectedFiles = static_cast<uint16_t>(numbers.fileCount);
    parsed.selectedBytes = numbers.byteTotal;
    parsed.attributeMask = AttributeMaskOf(numbers.fileTypes);
    const RequestOptions options = ParseOptionsRecord(records[kOptionsRecord - 1]);
    parsed.method = MethodOfLetter(options.methodLetter);
    parsed.deleteAfter = options.deleteAfter;
    parsed.askBeforeOverwrite = options.askBeforeOverwrite;
    parsed.password = records[kPasswordRecord - 1].substr(0, kMaxPassword);
    parsed.key = FoldPasswordKey(parsed.password);
    parsed.commentFile = records[kCommentRecord - 1];
    return parsed;
}

void ApplyRequestRecords(EngineRun& run,
                         const std::array<std::string, kHeaderRecordCount>& records) {
    static_cast<EngineRequest&>(run) = ParseEngineRequest(records);
}

void SplitArchivePath(EngineRun& run) {
    const os::PathParts parts = os::SplitPath(run.archivePath);
    run.archiveDirectory = parts.directory;
    run.archiveName = parts.name;
    run.archiveExtension = parts.extension;
    // A path without a drive letter (or with a small one) is on the current drive.
    const std::string_view path = run.archivePath;
    const char letter = path.size() >= 2 && path[1] == ':' ? os::DosUpper(path[0]) : 0;
    run.archiveDrive = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : os::CurrentDrive();
    run.archiveDisplayName = ArchiveDisplayName(parts.name, parts.extension);
}

const DispatchEntry* FindCommand(std::string_view word) {
    for (const DispatchEntry& entry : kDispatch)
        if (word == entry.word) return &entry;
    return nullptr;
}

bool Dispatch(EngineRun& run) {
    const DispatchEntry* entry = FindCommand(run.command);
    if (entry == nullptr) return false;
    entry->prepare(run);
    entry->procedure(run);
    return true;
}

int RunEngine(const std::vector<std::string_view>& parameters) {
    if (!ValidLaunch(parameters)) {
        os::WriteStdoutLine();
        os::WriteStdoutLine(kIncorrectStart);
        return 1;
    }
    SetCriticalAbort(false);
    os::SetCriticalErrorHandler(EngineCriticalHandler);

    static EngineRun run;  // lives until the program ends, as the exits expect
    run.startDirectory = std::string(parameters[0]);
    run.workDirectory = std::string(parameters[1]);
    run.programDirectory = std::string(parameters[2]);
    run.requestPath = WorkFilePath(run.workDirectory, kRequestFileName);
    run.tempArchivePath = WorkFilePath(run.workDirectory, kTempArchiveName);
    run.deleteListPath = WorkFilePath(run.workDirectory, kDeleteListName);

    run.progress.filesDone = 0;
    run.progress.bytesDone = 0;
    CheckOrExit(os::Open(run.request, run.requestPath, os::Access::ReadWrite));
    std::array<std::string, kHeaderRecordCount> records;
    for (std::string& record : records) CheckOrExit(ReadTextRecord(run.request, record));
    ApplyRequestRecords(run, records);
    run.progress.selectedFiles = run.selectedFiles;
    run.progress.selectedBytes = run.selectedBytes;
    run.progress.method = run.method;
    run.progress.command = run.command;

    SplitArchivePath(run);
    // The commands that rewrite the archive hold its lock to the end, so that no other program
    // (a second ZEB, the command line) rewrites it meanwhile and one of the changes is lost.
    static os::RewriteLock lock;
    if (run.command == kRequestAdd || run.command == kRequestUpdate ||
        run.command == kRequestFreshen) {
        int error = 0;
        if (os::LockForRewrite(run.archivePath, lock, false, error) ==
            os::LockResult::HeldElsewhere) {
            MessageWindow(run.archiveDisplayName + std::string(kArchiveInUse));
            os::Close(run.request);
            return 0;
        }
        // A lock that cannot be made: the directory cannot take the new archive either, which
        // the command then reports.
    }
    os::Search search;
    os::SearchRec found;
    if (os::FindFirst(run.archivePath, os::kAttrArchive, search, found) != 0) {
        run.archiveExisted = false;
        if (run.command == kRequestVolumes) {  // the volumes are made under their own names
            run.archiveWritePath = run.archivePath;
            CheckOrExit(os::Create(run.archive, run.archivePath));
        } else {
            os::RemoveStaleBeside(run.archiveDirectory);
            CheckOrExit(os::CreateBeside(run.archive, run.archiveDirectory, run.archiveWritePath));
        }
    } else {
        run.archiveExisted = true;
        run.archiveWritePath = run.archivePath;
        // Commands that only read an archive open it for reading, so a read-only archive can
        // still be listed, tested and unpacked.
        const bool readsOnly = run.command == kRequestExtract ||
                               run.command == kRequestExtractPaths || run.command == kRequestTest ||
                               run.command == kRequestExtractVolumes;
        CheckOrExit(os::Open(run.archive, run.archivePath,
                             readsOnly ? os::Access::Read : os::Access::ReadWrite));
        uint32_t size = 0;
        CheckOrExit(os::Size(run.archive, size));
        if (size < kArchiveHeaderSize) {
            MessageWindow(run.archiveDisplayName + std::string(kNotAnArchive));
            ClearAndExit(1);
        }
    }

    Dispatch(run);
    PlaceNewArchive(run);
    return 0;
}

}  // namespace zeb
