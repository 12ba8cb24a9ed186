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

// First match wins; comparisons are exact.
constexpr std::array<DispatchEntry, 9> kDispatch = {{
    {kRequestAdd, RunAdd},
    {kRequestFreshen, RunFreshen},
    {kRequestUpdate, RunUpdate},
    {kRequestExtract, RunExtract},
    {kRequestVolumes, RunCreateMva},
    {kRequestSelfExtracting, RunCreateSea},
    {kRequestExtractPaths, RunExtractWithPaths},
    {kRequestExtractVolumes, RunExtractMva},
    {kRequestTest, RunTest},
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
void PlaceNewArchive(const EngineRequest& request, os::File& archive) {
    if (request.archiveExisted) return;
    if (archive.IsOpen()) os::Close(archive);
    os::File check;
    if (os::Open(check, request.archiveWritePath, os::Access::Read) != 0) return;
    uint32_t size = 0;
    const int error = os::Size(check, size);
    if (error == 0 && size > 0 && request.archiveWritePath != request.archivePath)
        CheckOrExit(os::GiveNewFileMode(check));
    os::Close(check);
    CheckOrExit(error);
    if (size == 0) {
        os::Erase(request.archiveWritePath);
    } else if (request.archiveWritePath != request.archivePath) {
        CheckOrExit(os::Rename(request.archiveWritePath, request.archivePath));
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

RequestRecords ParseRequestRecords(const std::array<std::string, kHeaderRecordCount>& records) {
    RequestRecords parsed;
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

void ApplyRequestRecords(EngineRequest& request,
                         const std::array<std::string, kHeaderRecordCount>& records) {
    static_cast<RequestRecords&>(request) = ParseRequestRecords(records);
}

void SplitArchivePath(EngineRequest& request) {
    const os::PathParts parts = os::SplitPath(request.archivePath);
    request.archiveDirectory = parts.directory;
    request.archiveName = parts.name;
    request.archiveExtension = parts.extension;
    // A path without a drive letter (or with a small one) is on the current drive.
    const std::string_view path = request.archivePath;
    const char letter = path.size() >= 2 && path[1] == ':' ? os::DosUpper(path[0]) : 0;
    request.archiveDrive = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : os::CurrentDrive();
    request.archiveDisplayName = ArchiveDisplayName(parts.name, parts.extension);
}

const DispatchEntry* FindCommand(std::string_view word) {
    for (const DispatchEntry& entry : kDispatch)
        if (word == entry.word) return &entry;
    return nullptr;
}

bool Dispatch(const EngineRequest& request, CommandFiles& files) {
    const DispatchEntry* entry = FindCommand(request.command);
    if (entry == nullptr) return false;
    entry->procedure(request, files);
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

    // Both live until the program ends, as the exits expect.
    static EngineRequest request;
    static CommandFiles files;
    request.startDirectory = std::string(parameters[0]);
    request.workDirectory = std::string(parameters[1]);
    request.programDirectory = std::string(parameters[2]);
    request.requestPath = WorkFilePath(request.workDirectory, kRequestFileName);
    request.tempArchivePath = WorkFilePath(request.workDirectory, kTempArchiveName);
    request.deleteListPath = WorkFilePath(request.workDirectory, kDeleteListName);
    request.threads = os::HostThreads();

    CheckOrExit(os::Open(files.request, request.requestPath, os::Access::ReadWrite));
    std::array<std::string, kHeaderRecordCount> records;
    for (std::string& record : records) CheckOrExit(ReadTextRecord(files.request, record));
    ApplyRequestRecords(request, records);

    SplitArchivePath(request);
    // The commands that rewrite the archive hold its lock to the end, so that no other program
    // (a second ZEB, the command line) rewrites it meanwhile and one of the changes is lost.
    static os::RewriteLock lock;
    if (request.command == kRequestAdd || request.command == kRequestUpdate ||
        request.command == kRequestFreshen) {
        int error = 0;
        if (os::LockForRewrite(request.archivePath, lock, false, error) ==
            os::LockResult::HeldElsewhere) {
            MessageWindow(request.archiveDisplayName + std::string(kArchiveInUse));
            os::Close(files.request);
            return 0;
        }
        // A lock that cannot be made: the directory cannot take the new archive either, which
        // the command then reports.
    }
    os::Search search;
    os::SearchRec found;
    if (os::FindFirst(request.archivePath, os::kAttrArchive, search, found) != 0) {
        request.archiveExisted = false;
        if (request.command == kRequestVolumes) {  // the volumes are made under their own names
            request.archiveWritePath = request.archivePath;
            CheckOrExit(os::Create(files.archive, request.archivePath));
        } else {
            os::RemoveStaleBeside(request.archiveDirectory);
            CheckOrExit(os::CreateBeside(files.archive, request.archiveDirectory,
                                         request.archiveWritePath));
        }
    } else {
        request.archiveExisted = true;
        request.archiveWritePath = request.archivePath;
        // Commands that only read an archive open it for reading, so a read-only archive can
        // still be listed, tested and unpacked.
        const bool readsOnly =
            request.command == kRequestExtract || request.command == kRequestExtractPaths ||
            request.command == kRequestTest || request.command == kRequestExtractVolumes;
        CheckOrExit(os::Open(files.archive, request.archivePath,
                             readsOnly ? os::Access::Read : os::Access::ReadWrite));
        uint32_t size = 0;
        CheckOrExit(os::Size(files.archive, size));
        if (size < kArchiveHeaderSize) {
            MessageWindow(request.archiveDisplayName + std::string(kNotAnArchive));
            ClearAndExit(1);
        }
    }

    Dispatch(request, files);
    PlaceNewArchive(request, files.archive);
    return 0;
}

}  // namespace zeb
