// volumes.cpp — volume names, disk prompts, the volume changes, "MVA" and "extractmva".
#include "engine/volumes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "archive/decode_ahead.h"
#include "archive/output_path.h"
#include "archive/set_walk.h"
#include "archive/unpack_entry.h"
#include "archive/unpack_list.h"
#include "codec/codec_memory.h"
#include "engine/add_command.h"
#include "engine/commands.h"
#include "engine/extract_command.h"
#include "engine/request_file.h"
#include "os/devices.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/screen.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {

// The cursor goes back last: column and row were read in the working window, so that window must
// be set again before GotoXY uses them.
void EndStatusLine(int column, int row) {
    ShowStatusLine(std::string(64, ' '), os::kBlack);
    os::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kBlue);
    ShowCursor();
    os::GotoXY(column, row);
}

// One round is a beep, the prompt and a wait for Enter or Esc. Enter runs accept; if that says no,
// the same prompt comes back with a new beep, for as many rounds as the user likes. Esc leaves
// without calling accept in that round.
bool AskForDisk(std::string_view prompt, std::string_view volumePath,
                const std::function<bool()>& accept) {
    // Read before the status line is first drawn, because both ways out hand this position to
    // EndStatusLine.
    const int column = os::WhereX(), row = os::WhereY();
    for (;;) {
        os::Sound(400, 100);
        ShowStatusLine(Format(prompt, {ScreenText(volumePath)}), kStatusLineColor);
        char key = 0;
        do {
            // Other keys are swallowed here with no new beep and no redraw. 27 is Esc.
            key = WaitKey();
        } while (key != '\r' && key != 27);
        if (key == 27) {
            EndStatusLine(column, row);
            return false;
        }
        // accept may store what it found in its caller's variables, so after a true return those
        // hold the values of the last, accepted round.
        if (accept()) break;
    }
    EndStatusLine(column, row);
    return true;
}

// ---- Packing side ------------------------------------------------------------------------

bool DiskAccepted(int32_t freeBytes) {
    // The room for a block decides, as 12 + 35 + 32003 = 32050 is above kMinNextDisk: 20001 passes
    // the first test and fails the second, 32049 is refused, 32050 is taken. A negative count
    // fails both.
    return freeBytes > kMinNextDisk && freeBytes >= kRoomForABlock;
}

// One volume is guarded at a time. The path comes from the file itself, so the file must already
// have been created under its final name, as both callers see to.
void DiskVolumes::Writing(os::File& archive) {
    guard_.reset();
    guard_.emplace(archive, archive.Path());
}

// Does nothing when no guard is set. Room drops the guard before it asks, so after Esc at the
// prompt a call here leaves the finished volumes on their disks.
void DiskVolumes::Abandon() {
    if (guard_) guard_->CloseAndErase();
    guard_.reset();
}

// Gives the free bytes of the accepted disk, or nothing after Esc.
std::optional<int32_t> DiskVolumes::Room(const std::string& next) {
    guard_.reset();  // the volume just closed is complete
    int32_t freeBytes = 0;
    // The drive is asked again at every Enter, since the user may have changed the disk in
    // between. The count returned is thus that of the disk accepted, not of the one refused before
    // it.
    const bool accepted = AskForDisk(kNextDiskPacking, next, [&] {
        freeBytes = os::FreeBytes(drive_);
        return DiskAccepted(freeBytes);
    });
    if (!accepted) return std::nullopt;
    return freeBytes;
}

// The guard is set only once the file exists. If creating fails, the error goes back as a fault
// and no guard is held, Room having dropped the last one.
IoFault DiskVolumes::Create(os::File& archive, const std::string& next) {
    if (const int error = os::Create(archive, next); error != 0) return IoFault::Io(error);
    Writing(archive);
    return {};
}

// ---- "MVA" --------------------------------------------------------------------------------

void RunCreateMvaCommand(const EngineRequest& request, CommandFiles& files) {
    CommandState state(request);
    // The last argument places the title, which moves left by half the length of the archive name:
    // for SET.ZEB, with 7 characters, it starts at column 24 - 7 / 2 = 21.
    if (!StartCommand(state, request, files.archive, true, kMvaTitle, 24)) return;
    PackAheadOf(state, request, ListedFiles(files.request));
    // Made before the checks below, so every early return from here on has to drop the list again.
    os::File deleteList;
    CreateDeleteList(request, deleteList);

    ArchiveHeader header;
    // Count and total are taken from the request because the header is written ahead of the first
    // entry.
    header.fileCount = request.selectedFiles;
    header.byteTotal = static_cast<uint32_t>(request.selectedBytes);
    std::string comment;
    if (!request.commentFile.empty()) {
        // Read before os::Create runs on the archive path, so a missing comment file ends the
        // command before a volume is begun.
        const std::optional<std::string> text = ReadCommentFile(request.commentFile);
        if (!text) {
            MessageWindow(CommentMissingText(request.commentFile));
            os::Close(files.archive);
            DropDeleteList(request, deleteList);
            return;
        }
        comment = *text;
    }
    header.commentLength = static_cast<uint16_t>(comment.size());
    DiskVolumes disks(request.archiveDrive);
    SetWriter volumes(request.archivePath, disks);
    // Header and comment come off the free bytes first. With 10000 bytes free and no comment,
    // 10000 - 12 = 9988 are left, which is below kMinFirstDisk, and the disk is refused.
    volumes.Begin(os::FreeBytes(request.archiveDrive), comment.size());
    if (volumes.bytesLeft < kMinFirstDisk) {
        MessageWindow(kFirstDiskTooSmall);
        os::Close(files.archive);
        DropDeleteList(request, deleteList);
        return;
    }
    // The handle from StartCommand must be closed before the same variable is used to create the
    // volume.
    os::Close(files.archive);
    CheckOrExit(os::Create(files.archive, request.archivePath));
    // Registered before the first byte is written, so that a fatal exit while writing the header
    // already erases the volume.
    disks.Writing(files.archive);
    WriteArchiveStart(files.archive, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(files.request, records));
    CompressRun compress = MakeCompressRun(request, state);
    // Only a pointer is kept here, so volumes and the disks behind it must live as long as the
    // packing loop.
    compress.volumes = &volumes;
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(os::SeekRecord(files.request, index));
        CheckOrExit(ReadTextRecord(files.request, record));
        if (record.empty()) continue;
        // Two faults are checked after an entry, its own and the one the set writer holds. Either
        // ends the program, and the guard then erases the volume being written.
        ExitOnFault(CompressEntry(compress, files.archive, record));
        ExitOnFault(volumes.Fault());
        // Noted only after both checks have passed. If the user broke off during this entry, the
        // whole list is dropped below and no source file is deleted through it.
        AddToDeleteList(request, deleteList, record);
        if (compress.breakFlag) {
            // Esc between blocks leaves a volume half written; Esc at the prompt leaves only
            // complete volumes behind.
            disks.Abandon();
            os::Close(files.archive);
            os::Close(files.request);
            DropDeleteList(request, deleteList);
            return;
        }
    }
    HideCursor();
    os::Close(files.request);
    // The order matters: the close is checked while the guard is still set, so a failing close
    // erases the volume. Only then is it declared complete, and the source files are deleted last.
    CheckOrExit(os::Close(files.archive));
    disks.Done();
    DeleteArchivedFiles(request, deleteList);
}

void RunCreateMva(const EngineRequest& request, CommandFiles& files) {
    RunCreateMvaCommand(request, files);
}

// ---- Extracting side ----------------------------------------------------------------------

bool DiskPrompt::Find(const NextVolumeNames& next, std::string& found) {
    // Looks for the volume anew at every Enter. found is written only when the file is there;
    // after Esc it keeps its old value.
    return AskForDisk(kNextDiskExtracting, next.byHost, [&] {
        const std::optional<std::string> present = next.Present();
        if (present) found = *present;
        return present.has_value();
    });
}

void DiskPrompt::Damaged(const std::string& path) {
    MessageWindow(std::string(kVolumePrefix) + ScreenText(path) + std::string(kIsDamaged));
}

// ---- "extractmva" -------------------------------------------------------------------------

namespace {

// The lines of "extractmva": each entry's output path, after it what became of the entry.
class MvaScreen : public UnpackFrontEnd {
  public:
    MvaScreen(ProgressWindow& progress, EntryTally& tally) : progress_(progress), tally_(tally) {}

    EntryProgress* Progress() override { return &progress_; }
    // Leaves the cursor on the path's line, where Judged later adds the result. True lets the
    // entry go ahead.
    bool Planned(const ArchiveEntry&, const std::string& path) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(path));
        return true;
    }
    void Refused(const ArchiveEntry& entry, const std::string& shown, OutputRefusal) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(shown));
        progress_.WriteText(kRefusedEntry);
        os::Sound(400, 200);
        // The size of an entry that is not unpacked still counts as progress. The reason for the
        // refusal is not shown.
        progress_.CountFile(entry.header.uncompressedSize);
        ++tally_.problems;
    }
    // This command asks nothing: a file already in the target is replaced.
    OverwriteAnswer AskOverwrite(const ArchiveEntry&, const std::string&) override {
        return OverwriteAnswer::Replace;
    }
    void EntryComment(std::string_view comment) override {
        progress_.NewLine();
        progress_.WriteText(comment);
        progress_.NewLine();
    }
    void Judged(const ArchiveEntry&, const UnpackedEntry& unpacked,
                const std::string& path) override {
        // Leaves four blanks after the path. C:\OUT\R1.DAT has 13 characters, so the verdict
        // starts at column 18.
        progress_.MoveToColumn(static_cast<int>(path.size()) + 5);
        if (unpacked.good) {
            progress_.WriteText(kCrcOkMva);
            return;
        }
        progress_.WriteText(kBadCrcMva);
        os::Sound(400, 200);
        ++tally_.problems;
    }

  private:
    ProgressWindow& progress_;
    EntryTally& tally_;
};

// The set's side of "extractmva": every entry is taken; a part whose start was not passed
// over is said to be damage, and the walk goes on.
class MvaSet : public SetWalkFrontEnd {
  public:
    MvaSet(std::string_view displayName, ProgressWindow& progress, EntryTally& tally)
        : displayName_(displayName), progress_(progress), tally_(tally) {}

    bool Take(const ArchiveEntry&) override {
        ++tally_.entries;
        return true;
    }
    // Counts the part as an entry as well as a problem, since Take does not count it: two good
    // files and one stray part make "1 von 3".
    void StrayPart(const ArchiveEntry&) override {
        MessageWindow(std::string(kArchivePrefix) + std::string(displayName_) +
                      std::string(kIsDamaged));
        // The message window changed the screen state, and the next path has to land in the
        // working window.
        progress_.RestoreWorkingWindow();
        ++tally_.entries;
        ++tally_.problems;
    }
    // Silent on purpose of the flow: the command asks the walk for Damaged() once it has ended and
    // shows the message there.
    void Damaged(uint32_t) override {}

  private:
    // A view, not a copy: the name belongs to the request, which outlives the walk.
    std::string_view displayName_;
    ProgressWindow& progress_;
    EntryTally& tally_;
};

// Damage ends the command: the files of the set not reached count as failed too.
void CountNotReached(EntryTally& tally, const SetWalk& walk, uint16_t fileCount) {
    // With 5 files in the header, 2 entries counted and 2 files reached, entries becomes 5 and
    // problems grows by 1 + 3 = 4. The 1 is for the damage itself. If more files were reached than
    // the header names, the difference is held at 0.
    tally.entries = std::max<int>(tally.entries, fileCount);
    tally.problems += 1 + std::max<int>(0, fileCount - static_cast<int>(walk.FilesReached()));
}

}  // namespace

// Checks the first volume's header, shows its comment, then lets UnpackList draw entries from the
// SetWalk. The walk changes disks through VolumeReader and reports to MvaSet, while MvaScreen
// writes the lines. Both add to one tally, which the summary at the end reads.
void RunExtractMvaCommand(const EngineRequest& request, CommandFiles& files) {
    CommandState state(request);
    if (!StartCommand(state, request, files.archive, false, kExtractTitle, 33)) return;
    ProgressWindow& progress = state.progress;

    uint32_t volumeSize = 0;
    CheckOrExit(os::Size(files.archive, volumeSize));
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus headerStatus =
        ReadArchiveHeaderAt(files.archive, 0, volumeSize, header, error);
    // A read error ends the program; a header that was read but does not hold up is only reported
    // as damage.
    if (headerStatus == HeaderStatus::IoError) IoErrorExit(error);
    // Closes the archive too, so a path that calls this must not close it again.
    auto damaged = [&request, &files] {
        MessageWindow(std::string(kArchivePrefix) + request.archiveDisplayName +
                      std::string(kIsDamaged));
        os::Close(files.archive);
    };
    if (headerStatus != HeaderStatus::Ok) {
        damaged();
        return;
    }
    if (header.commentLength != 0) {
        std::string comment;
        CheckOrExit(ReadBytesAt(files.archive, kArchiveHeaderSize, header.commentLength, comment));
        progress.NewLine();
        progress.WriteText(comment);
        progress.NewLine();
    }

    VolumeReader volumes(request.archivePath);
    InPlaceOutput output;
    UnpackListJob job = EngineUnpackJob(request, state, files.archive, output, volumes);
    // Declared out here because job keeps a pointer to it, which must stay valid through
    // UnpackList. It stays empty when the state has no threads.
    std::optional<DecodeAhead> ahead;
    if (state.threads) job.ahead = &ahead.emplace(*state.threads, false);
    EntryTally tally;
    MvaScreen screen(progress, tally);
    MvaSet set(request.archiveDisplayName, progress, tally);
    // The walk starts behind header and comment: with a comment of 500 bytes, at 12 + 500 = 512.
    SetWalk entries(files.archive, volumes, set, kArchiveHeaderSize + header.commentLength,
                    volumeSize, header.fileCount, SetWalkRule{.readAhead = true});
    const UnpackListResult result = UnpackList(job, entries, screen);
    // Faults of the last entry and of the walk end the program before damage or an Esc is looked
    // at.
    if (result.last) ExitOnFault(result.last->fault);
    ExitOnFault(entries.Fault());
    if (entries.Damaged()) {
        damaged();
        CountNotReached(tally, entries, header.fileCount);
    } else if (entries.VolumeStopped() || result.last) {
        // Esc at a block end or at the prompt, or a damaged volume after the change.
        os::Close(files.archive);
        // After Esc the tally stays as it is. Only a damaged volume makes the files not reached
        // count as failed.
        if (volumes.FoundDamage()) CountNotReached(tally, entries, header.fileCount);
    } else {
        os::Close(files.archive);
    }
    ShowProblems(progress, tally, false);
}

void RunExtractMva(const EngineRequest& request, CommandFiles& files) {
    RunExtractMvaCommand(request, files);
}

}  // namespace zeb
