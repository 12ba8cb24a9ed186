// archive_commands.cpp — packing, extracting and testing through requests; deleting entries.
#include "shell/archive_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <span>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/drives.h"
#include "os/rewrite.h"
#include "shell/archive_rewrite.h"
#include "shell/archive_window.h"
#include "shell/list_rows.h"
#include "shell/request_lists.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/shell_ending.h"
#include "shell/shell_texts.h"
#include "shell/tui/dialog.h"
#include "shell/tui/file_dialog.h"
#include "shell/tui/message_box.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"
#include "support/temp_archive.h"

namespace zeb {
namespace {

// Turns the shell's archive commands into requests for the engine. Packing and extracting gather
// their choices in runState, check the archive, write a request with a command word, the state and
// the list records where the command has them, and finish by ending the shell. Extraction takes
// the marked rows in archive mode and the focused directory row otherwise. Deleting entries is
// done here instead, by building a temporary archive and copying it back. Name, target directory
// and password stay in runState, so they have to be settled before the state is written for the
// last time.
constexpr int kTargetInputLength = 60;
// A copy that replaces an existing file is written under this name beside it first.
constexpr std::string_view kCopyName = "copyZEB.&&&";

void Information(std::string_view text) { tui::MessageBox(text, tui::MessageKind::Information); }
void ErrorBox(std::string_view text) { tui::MessageBox(text, tui::MessageKind::Error); }

std::string NameAndExtension(std::string_view path) {
    const os::PathParts parts = os::SplitPath(path);
    return parts.name + parts.extension;
}

// The entry offset ends every archive row (positions 75-83 while the columns before it keep
// their widths).
std::string EntryOffsetText(const std::string& row) {
    return row.size() >= 9 ? row.substr(row.size() - 9) : RowOffsetText(row);
}

// Reads the number at the end of an archive row. from_chars does not skip blanks, so the first
// other character is searched for: "    12345" gives 12345. A blank field or one without leading
// digits gives 0.
uint32_t OffsetOfRow(const std::string& row) {
    const std::string text = EntryOffsetText(row);
    const size_t first = text.find_first_not_of(' ');
    uint32_t offset = 0;
    if (first != std::string::npos)
        std::from_chars(text.data() + first, text.data() + text.size(), offset);
    return offset;
}

void NotAnArchive(std::string_view name) {
    Information(Format(kNotAnArchive, {FileNameArg{NameAndExtension(name)}}));
}

// Builds the small dialog shared by the target directory and password questions. The input line
// goes in first because the label needs the pointer to it; the dialog owns both. Control positions
// count from the dialog's own corner, which is why they are smaller than its bounds.
std::unique_ptr<tui::Dialog> InputDialog(std::string_view title, std::string_view label,
                                         tui::Rect labelBounds, tui::Rect inputBounds,
                                         int maxLength, char mask = 0) {
    auto dialog = std::make_unique<tui::Dialog>(tui::Rect{20, 8, 60, 16}, std::string(title));
    auto* line = dialog->insert(std::make_unique<tui::InputLine>(inputBounds, maxLength, mask));
    dialog->insert(std::make_unique<tui::Label>(labelBounds, std::string(label), line));
    dialog->insert(std::make_unique<tui::Button>(tui::Rect{5, 5, 15, 7}, std::string(kOkButton),
                                                 tui::cmOK, true));
    dialog->insert(std::make_unique<tui::Button>(tui::Rect{20, 5, 30, 7},
                                                 std::string(kCancelButton), tui::cmCancel));
    return dialog;
}

// Drives are numbered from 1: "c:\WORK" gives 'C' - 'A' + 1 = 3. A path without a drive letter
// belongs to the current drive.
int DriveOf(std::string_view fullPath) {
    if (fullPath.size() < 2 || fullPath[1] != ':') return os::CurrentDrive();
    return os::DosUpper(fullPath[0]) - 'A' + 1;
}

// Whether the directory can be entered; the current directory of every drive stays as it was.
bool Reachable(const std::string& directory) {
    const std::string here = os::CurrentDirectory();
    const int drive = DriveOf(directory);
    // This has to be read before the change, which overwrites it. Afterwards the directory of the
    // probed drive is put back first and the original one last, so that the shell ends up where it
    // started.
    const std::string there = os::CurrentDirectory(drive);
    if (os::ChangeDirectory(directory) != 0) return false;
    if (!there.empty()) os::ChangeDirectory(there);
    os::ChangeDirectory(here);
    return true;
}

// The first bytes of an existing archive candidate, opened as the command would.
struct ArchiveProbe {
    int error = 0;
    uint32_t size = 0;
    bool signature = false;
    ArchiveHeader header;
};
// An open error is returned for the caller to show, with the other fields at their defaults;
// errors after the open end the program. Two bytes are enough to judge the signature, while the
// header is decoded only when it was read completely.
ArchiveProbe Probe(std::string_view path, os::Access access) {
    ArchiveProbe probe;
    os::File file;
    probe.error = os::Open(file, path, access);
    if (probe.error != 0) return probe;
    CheckOrExit(os::Size(file, probe.size));
    std::array<uint8_t, kArchiveHeaderSize> bytes{};
    const os::IoResult r = os::Read(file, bytes);
    CheckOrExit(r.error);
    if (r.count >= 2) probe.signature = bytes[0] == kSignature0 && bytes[1] == kSignature1;
    if (r.count == bytes.size()) probe.header = DecodeArchiveHeader(bytes);
    os::Close(file);
    return probe;
}

// The archive-making commands. CheckPackTarget applies different rules to the target for some of
// them, and CommandWord gives the word that tells the engine which one to run.
enum class PackKind { Add, Update, Freshen, Mva, Sea };

std::string_view CommandWord(PackKind kind) {
    switch (kind) {
        case PackKind::Add:
            return kRequestAdd;
        case PackKind::Update:
            return kRequestUpdate;
        case PackKind::Freshen:
            return kRequestFreshen;
        case PackKind::Mva:
            return kRequestVolumes;
        case PackKind::Sea:
            return kRequestSelfExtracting;
    }
    return kRequestAdd;
}

// The checks of the target archive; false when the command stops.
bool CheckPackTarget(PackKind kind) {
    const std::string& name = runState.archiveName;
    const bool exists = os::Exists(name);
    // A self-extractor may replace whatever has this name: Pack copies the stub over it, so the
    // old contents need no check.
    if (kind == PackKind::Sea) return true;
    if (kind == PackKind::Freshen) {
        // A missing file gets an empty probe with error 0, so it passes the error check and
        // reaches the same message as an empty file.
        const ArchiveProbe probe = exists ? Probe(name, os::Access::ReadWrite) : ArchiveProbe{};
        if (probe.error != 0) {
            ErrorBox(IoErrorText(probe.error));
            return false;
        }
        if (!exists || probe.size == 0) {
            Information(kArchiveMustExist);
            return false;
        }
        if (!probe.signature) {
            NotAnArchive(name);
            return false;
        }
        return true;
    }
    if (exists) {
        const ArchiveProbe probe = Probe(name, os::Access::ReadWrite);
        if (probe.error != 0) {
            ErrorBox(IoErrorText(probe.error));
            return false;
        }
        // Volumes skip the signature test because the check further down refuses an existing
        // target for them anyway, with a message of its own. An existing file shorter than a
        // header is refused here for every kind that gets this far, even when it is empty.
        if (probe.size < kArchiveHeaderSize || (kind != PackKind::Mva && !probe.signature)) {
            NotAnArchive(name);
            return false;
        }
    }
    if (kind == PackKind::Mva && (exists || (runState.archiveDrive != os::kDriveA &&
                                             runState.archiveDrive != os::kDriveB))) {
        tui::MessageBoxRect(tui::Rect{10, 8, 70, 18}, kMvaOnlyOnFloppies, tui::MessageKind::Error);
        return false;
    }
    return true;
}

// Asks and checks in a fixed order: selection, confirmation of deleting, name, target, file list,
// stub. The request is begun only after all of these, so a refusal or cancel returns to the shell
// without one. For a self-extractor the stub becomes the start of the target file before the
// engine runs.
void Pack(PackKind kind) {
    ShellApp& app = *shellApp();
    if (runState.selectedCount == 0) {
        Information(kNothingSelected);
        return;
    }
    if (runState.deleteAfterArchiving &&
        !tui::IsYes(tui::MessageBox(kConfirmDeleteAfter, tui::MessageKind::Confirmation)))
        return;
    const bool sea = kind == PackKind::Sea;
    const std::optional<std::string> chosen = askArchiveName(
        sea ? kSfxWildcard : kArchiveWildcard, sea ? kSfxNameTitle : kArchiveNameTitle);
    if (!chosen) return;
    std::string name = *chosen;
    // "BACKUP" becomes "BACKUP.ZEB", or "BACKUP.EXE" for a self-extractor; an extension that was
    // typed stays. The length is checked afterwards because the addition counts towards the record
    // limit.
    if (os::SplitPath(name).extension.empty()) name += sea ? ".EXE" : ".ZEB";
    if (name.size() > kMaxRecordText) {
        ErrorBox(Format(kPathTooLong, {name}));
        return;
    }
    SetArchiveName(runState, name);
    if (!CheckPackTarget(kind)) return;

    InfoWindow(kWritingRequest);
    const std::vector<std::string> list =
        FileListOf(app.directoryWindow().Rows(), runState.fileMask, runState.fileAttributes,
                   runState.archiveName);
    if (list.empty()) {  // an engine run would write an empty archive
        Information(kNothingToPack);
        return;
    }
    // Each path must fit one request record. Checking the whole list here comes before the stub is
    // copied, so a path that is too long leaves the target as it was.
    if (const std::string* overlong = OverlongPath(list)) {
        ErrorBox(Format(kPathTooLong, {*overlong}));
        return;
    }
    if (sea) {
        const std::string stub = runState.programDirectory + std::string(kStubFileName);
        if (!os::Exists(stub)) {
            ErrorBox(kStubMissing);
            return;
        }
        // Full paths are compared so that two spellings of one file still match. Without this
        // check the program's own stub would become the archive and be no longer usable for the
        // next self-extractor.
        if (os::FullPath(stub) == os::FullPath(runState.archiveName)) {
            ErrorBox(kStubIsTarget);
            return;
        }
        copyFile(stub, runState.archiveName);
        CheckOrExit(os::MakeExecutable(runState.archiveName));
    }
    os::File request;
    BeginRequest(request, CommandWord(kind));
    writeFileList(request, list);
    CloseRequest(request);
    endShell();
}

// Test runs through the same steps as the two extracting kinds, but writes no files and so never
// asks for a target directory.
enum class ExtractKind { Extract, ExtractPath, Test };

std::string_view CommandWord(ExtractKind kind) {
    switch (kind) {
        case ExtractKind::Extract:
            return kRequestExtract;
        case ExtractKind::ExtractPath:
            return kRequestExtractPaths;
        case ExtractKind::Test:
            return kRequestTest;
    }
    return kRequestTest;
}

// The marked rows of the archive window: their entry offsets in list order.
void ExtractFromWindow(ExtractKind kind) {
    ShellApp& app = *shellApp();
    if (runState.selectedCount == 0) {
        Information(kNothingSelected);
        return;
    }
    if (kind != ExtractKind::Test && !askTargetDirectory()) return;
    askPasswordIfNeeded();
    os::File request;
    BeginRequest(request, CommandWord(kind));
    for (const std::string& row : app.archiveWindow()->Rows()) {
        if (IsMarked(row)) WriteRequestRecord(request, EntryOffsetText(row));
    }
    CloseRequest(request);
    os::Close(app.ArchiveFile());
    endShell();
}

// The focused directory row as an archive: open and checked, or false after the message.
bool OpenFocusedArchive(os::File& archive, ArchiveHeader& header) {
    ShellApp& app = *shellApp();
    const std::string* row = app.directoryWindow().FocusedRow();
    if (row == nullptr) return false;
    const std::string name = rowFileName(*row);
    // Column 27 of a directory row holds 'A' for an archive. The size test must come first, since
    // a shorter row has no such column.
    if (row->size() < 28 || (*row)[27] != 'A') {
        Information(Format(kNotAnArchive, {FileNameArg{name}}));
        SetArchiveName(runState, "");
        return false;
    }
    SetArchiveName(runState, os::FullPath(name).value_or(name));
    if (const int error = os::Open(archive, runState.archiveName, os::Access::Read); error != 0) {
        ErrorBox(IoErrorText(error));
        SetArchiveName(runState, "");
        return false;
    }
    std::array<uint8_t, kArchiveHeaderSize> bytes{};
    const os::IoResult r = os::Read(archive, bytes);
    CheckOrExit(r.error);
    header = DecodeArchiveHeader(bytes);
    // The byte count is tested too: after a short read, part of the decoded header would be only
    // the zeros the buffer started with.
    if (r.count < bytes.size() || !HasArchiveSignature(header)) {
        os::Close(archive);
        NotAnArchive(runState.archiveName);
        SetArchiveName(runState, "");
        return false;
    }
    if (header.version > kFormatVersion) {
        os::Close(archive);
        Information(Format(kNewerVersion, {FormatVersionText(header.version)}));
        SetArchiveName(runState, "");
        return false;
    }
    return true;
}

// The whole archive focused in the directory window.
void ExtractFromDirectory(ExtractKind kind) {
    os::File archive;
    ArchiveHeader header;
    if (!OpenFocusedArchive(archive, header)) return;
    if (kind != ExtractKind::Test && !askTargetDirectory()) {
        os::Close(archive);
        return;
    }
    askPasswordIfNeeded();
    os::File request;
    BeginRequest(request, CommandWord(kind));
    InfoWindow(kReadingArchive);
    // Cleared so that the flag tells only about this archive; a value left from an earlier one
    // could ask for a password nobody needs.
    runState.passwordEntriesSeen = false;
    // OpenFocusedArchive has read the header, so the file position must go back to the start for
    // the scan.
    CheckOrExit(os::Seek(archive, 0));
    const ArchiveScan scan = ScanArchive(archive);
    if (scan.status == ArchiveScan::Status::IoError) IoErrorExit(scan.error);
    // A damaged archive closes both files and returns to the shell, without endShell, so the
    // request begun above is not acted on by this command.
    if (scan.status == ArchiveScan::Status::Damaged) {
        os::Close(archive);
        CloseRequest(request);
        Information(Format(kArchiveDamaged, {FileNameArg{NameAndExtension(runState.archiveName)}}));
        return;
    }
    runState.passwordEntriesSeen = scan.passwordSeen;
    for (const uint32_t offset : scan.offsets) WriteRequestRecord(request, OffsetRecord(offset));
    runState.selectedCount = static_cast<uint16_t>(scan.headers);
    // selectedBytes is a signed 32-bit field: a total of 3000000000 is held at 2147483647, where a
    // plain cast would turn it negative.
    runState.selectedBytes = static_cast<int32_t>(std::min<int64_t>(scan.bytes, 0x7FFFFFFF));
    askPasswordIfNeeded();
    // The scan and the password question have changed runState since the request was begun. Its
    // state is therefore written over from record 1. It must take up as many records as before, or
    // it would run into the offsets that follow.
    CheckOrExit(os::SeekRecord(request, 1));
    CheckOrExit(writeRunState(request));
    os::Close(archive);
    CloseRequest(request);
    endShell();
}

void Extract(ExtractKind kind) {
    if (shellApp()->ArchiveMode())
        ExtractFromWindow(kind);
    else
        ExtractFromDirectory(kind);
}

}  // namespace

void AddToArchive() { Pack(PackKind::Add); }
void MakeMva() { Pack(PackKind::Mva); }
void MakeSea() { Pack(PackKind::Sea); }
void FreshenArchive() { Pack(PackKind::Freshen); }
void UpdateArchive() { Pack(PackKind::Update); }
void ExtractEntries() { Extract(ExtractKind::Extract); }
void ExtractEntriesWithPath() { Extract(ExtractKind::ExtractPath); }
void TestEntries() { Extract(ExtractKind::Test); }

// Works only from the directory window. No entry offsets are listed; the engine gets the command
// and the state, with the file and byte totals taken from the header of the first volume.
void ExtractMva() {
    if (shellApp()->ArchiveMode()) return;
    os::File archive;
    ArchiveHeader header;
    if (!OpenFocusedArchive(archive, header)) return;
    // A header that counts no files is taken as a later volume of the set, and extraction has to
    // start with the first.
    if (header.fileCount == 0) {
        os::Close(archive);
        Information(kNotFirstVolume);
        return;
    }
    if (!askTargetDirectory()) {
        os::Close(archive);
        return;
    }
    askPasswordIfNeeded();
    // The counts of the set replace those of the marks only once the request is written.
    runState.selectedCount = header.fileCount;
    runState.selectedBytes = static_cast<int32_t>(std::min<uint32_t>(header.byteTotal, 0x7FFFFFFF));
    os::Close(archive);
    EndShellWithRequest(kRequestExtractVolumes);
}

// Copies everything but the marked entries to a temporary archive and only then replaces the
// original. Until CopyTempArchive runs, Esc or damage costs nothing but the temporary file. The
// window is listed again on both ways out, since its rows carry offsets into the archive.
void deleteInArchive(ArchiveWindow& window) {
    ShellApp& app = *shellApp();
    if (runState.selectedCount == 0) {
        Information(kNothingSelected);
        return;
    }
    if (!tui::IsYes(tui::MessageBox(kConfirmDeleteEntries, tui::MessageKind::Confirmation))) return;
    InfoWindow(kDeletingEntries);
    // The offsets are collected before the rewrite, because listArchive rebuilds the rows and with
    // them the marks.
    std::vector<uint32_t> offsets;
    for (const std::string& row : window.Rows()) {
        if (IsMarked(row)) offsets.push_back(OffsetOfRow(row));
    }
    os::File& archive = app.ArchiveFile();
    // The archive must take the new contents: say so before anything is built.
    {
        os::File writable;
        const int error = os::Open(writable, runState.archiveName, os::Access::ReadWrite);
        if (error != 0) {
            ErrorBox(IoErrorText(error));
            return;
        }
        os::Close(writable);
    }
    // No other program may rewrite the archive between the listing and the copy-back.
    os::RewriteLock lock;
    int lockError = 0;
    if (os::LockForRewrite(runState.archiveName, lock, false, lockError) ==
        os::LockResult::HeldElsewhere) {
        Information(Format(kArchiveInUse, {FileNameArg{NameAndExtension(runState.archiveName)}}));
        return;
    }
    // The window's file may already be open from the listing; it is opened here only when it is
    // not.
    if (!archive.IsOpen()) CheckOrExit(os::Open(archive, runState.archiveName, os::Access::Read));

    const std::string tempPath = WorkFilePath(runState.workDirectory, kTempArchiveName);
    os::File temp;
    ScopedOutputFile tempGuard{temp, tempPath};
    CheckOrExit(os::Create(temp, tempPath, os::CreateKind::Private));
    const RewriteStatus status =
        CopyArchiveWithout(archive, temp, offsets, [] { return EscPressed(); });
    // Taken before listArchive replaces the rows, while the list still knows which one has the
    // focus.
    runState.archiveFocus = window.List().FocusedRow();
    if (status != RewriteStatus::Done) {
        tempGuard.CloseAndErase();
        // Only damage gets a message. After Esc the user knows why the work stopped, so the window
        // is just listed again.
        if (status == RewriteStatus::Damaged)
            Information(
                Format(kArchiveDamaged, {FileNameArg{NameAndExtension(runState.archiveName)}}));
        window.listArchive();
        window.DrawView();
        return;
    }
    // The temporary file is closed before the copy-back, which finds it by its directory and not
    // through this handle. A failed close ends the program while the original is still whole.
    CheckOrExit(os::Close(temp));
    CopyTempArchive(archive, runState.archiveName, runState.archiveDrive, runState.workDirectory);
    CheckOrExit(os::Open(archive, runState.archiveName, os::Access::ReadWrite));
    window.listArchive();
    window.DrawView();
}

std::optional<std::string> askArchiveName(std::string_view wildcard, std::string_view title) {
    return tui::fileDialog(wildcard, title, kNameLabel, kFileHistory);
}

std::optional<std::string> askTargetDirectory(std::string_view notFoundText) {
    // The stored directory may be longer than the input line, so only its first 60 characters are
    // offered.
    std::string input = runState.targetDirectory.substr(
        0, std::min<size_t>(runState.targetDirectory.size(), kTargetInputLength));
    // The typed text stays in input from round to round, so after an error the user can correct it
    // instead of starting again. Cancelling leaves targetDirectory unchanged.
    for (;;) {
        auto dialog = InputDialog(kTargetTitle, kTargetLabel, tui::Rect{2, 2, 20, 3},
                                  tui::Rect{3, 3, 33, 4}, kTargetInputLength);
        if (tui::ExecuteDialog(std::move(dialog), input) != tui::cmOK) return std::nullopt;
        std::string result;
        if (input.find_first_not_of(' ') == std::string::npos) {
            result = os::CurrentDirectory();
        } else {
            const std::optional<std::string> full = os::FullPath(input);
            if (!full || full->size() > kMaxRecordText || !Reachable(*full)) {
                ErrorBox(notFoundText);
                continue;
            }
            result = *full;
        }
        runState.targetDirectory = result;
        return result;
    }
}

// The field starts with the current password. Cancel keeps it, while OK with an empty text or one
// that begins with a blank removes it; a password can therefore not start with a blank.
void askPassword() {
    auto dialog =
        InputDialog(kPasswordTitle, kPasswordLabel, tui::Rect{2, 2, 12, 3}, tui::Rect{3, 3, 17, 4},
                    static_cast<int>(kMaxPassword), kPasswordMask);
    std::string input = runState.password;
    if (tui::ExecuteDialog(std::move(dialog), input) != tui::cmOK) return;
    if (input.empty() || input[0] == ' ')
        runState.password.clear();
    else
        runState.password = input;
}

// Cancelling the question leaves the password empty, and the callers go on without one.
void askPasswordIfNeeded() {
    if (runState.passwordEntriesSeen && runState.password.empty()) askPassword();
}

// Writes to the target itself when it is new, otherwise to a file beside it that is renamed over
// the target at the end. The guard covers whichever file is being written.
void copyFile(std::string_view source, std::string_view target) {
    uint8_t attributes = 0;
    CheckOrExit(os::GetAttributes(source, attributes));
    os::File in;
    CheckOrExit(os::Open(in, source, os::Access::Read));
    uint32_t time = 0;
    CheckOrExit(os::GetFileTime(in, time));
    const bool replacing = os::Exists(target);
    if (replacing) {
        uint8_t old = 0;
        if (os::GetAttributes(target, old) == 0 && (old & os::kAttrReadOnly) != 0)
            IoErrorExit(os::kAccessDenied);  // DOS creates no file over a read-only one
    }
    const std::string written =
        replacing ? os::SplitPath(target).directory + std::string(kCopyName) : std::string(target);
    {
        os::File out;
        ScopedOutputFile guard{out, written};
        CheckOrExit(os::Create(out, written));
        // The buffer is static to keep 32768 bytes off the stack, so two copies must not run at
        // the same time.
        static std::array<uint8_t, kCopyChunk> buffer;
        for (;;) {
            const os::IoResult r = os::Read(in, buffer);
            CheckOrExit(r.error);
            if (r.count == 0) break;
            const os::IoResult w = os::Write(out, std::span<const uint8_t>(buffer.data(), r.count));
            CheckOrExit(w.error);
            if (w.count != r.count) DiskFullExit();
        }
        // The source is closed before the rename because it may be the very file that is replaced.
        // The time stamp follows the last write, which would otherwise set a new one.
        CheckOrExit(os::Close(in));
        CheckOrExit(os::SetFileTime(out, time));
        CheckOrExit(os::Close(out));
        if (replacing) CheckOrExit(os::Rename(written, target));
    }
    // Attributes come last, under the final name: a read-only source would otherwise make the copy
    // read-only while work on it is still going on.
    CheckOrExit(os::SetAttributes(target, attributes));
}

// Writes one record per path in list order. The caller must have checked the lengths, as Pack does
// with OverlongPath.
void writeFileList(os::File& request, const std::vector<std::string>& list) {
    for (const std::string& path : list) WriteRequestRecord(request, path);
}

}  // namespace zeb
