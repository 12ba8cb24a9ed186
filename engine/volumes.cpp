// volumes.cpp — volume names, disk prompts, the volume changes, "MVA" and "extractmva".
#include "engine/volumes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "archive/decode_ahead.h"
#include "archive/output_path.h"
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

void EndStatusLine(int column, int row) {
    ShowStatusLine(std::string(64, ' '), os::kBlack);
    os::Window(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
    os::TextColor(os::kWhite);
    os::TextBackground(os::kBlue);
    ShowCursor();
    os::GotoXY(column, row);
}

bool AskForDisk(std::string_view prompt, std::string_view volumePath,
                const std::function<bool()>& accept) {
    const int column = os::WhereX(), row = os::WhereY();
    for (;;) {
        os::Sound(400, 100);
        ShowStatusLine(Format(prompt, {ScreenText(volumePath)}), kStatusLineColor);
        char key = 0;
        do {
            key = WaitKey();
        } while (key != '\r' && key != 27);
        if (key == 27) {
            EndStatusLine(column, row);
            return false;
        }
        if (accept()) break;
    }
    EndStatusLine(column, row);
    return true;
}

// ---- Packing side ------------------------------------------------------------------------

bool DiskAccepted(int32_t freeBytes) {
    return freeBytes > kMinNextDisk && freeBytes >= kRoomForABlock;
}

void VolumeWriter::Writing(os::File& archive) {
    guard_.reset();
    guard_.emplace(archive, archive.Path());
}

void VolumeWriter::Abandon() {
    if (guard_) guard_->CloseAndErase();
    guard_.reset();
}

bool VolumeWriter::ChangeVolume(os::File& archive, EntryHeader* continuation,
                                uint32_t& headerPosition) {
    guard_.reset();  // the volume just closed is complete
    const std::string next = NextVolumePath(path_);
    int32_t freeBytes = 0;
    const bool accepted = AskForDisk(kNextDiskPacking, next, [&] {
        freeBytes = os::FreeBytes(drive_);
        return DiskAccepted(freeBytes);
    });
    if (!accepted) {
        brokeAtPrompt_ = true;
        return false;
    }
    path_ = next;
    CheckOrExit(os::Create(archive, next));
    Writing(archive);
    ExitOnFault(StartLaterVolume(archive, continuation, freeBytes, headerPosition, bytesLeft));
    return true;
}

// ---- "MVA" --------------------------------------------------------------------------------

void RunCreateMvaCommand(const EngineRequest& request, CommandFiles& files) {
    CommandState state(request);
    if (!StartCommand(state, request, files.archive, true, kMvaTitle, 24)) return;
    PackAheadOf(state, request, ListedFiles(files.request));
    os::File deleteList;
    CreateDeleteList(request, deleteList);

    ArchiveHeader header;
    header.fileCount = request.selectedFiles;
    header.byteTotal = static_cast<uint32_t>(request.selectedBytes);
    std::string comment;
    if (!request.commentFile.empty()) {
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
    VolumeWriter volumes(request.archivePath, request.archiveDrive);
    volumes.bytesLeft = os::FreeBytes(request.archiveDrive) - static_cast<int32_t>(comment.size()) -
                        static_cast<int32_t>(kArchiveHeaderSize);
    if (volumes.bytesLeft < kMinFirstDisk) {
        MessageWindow(kFirstDiskTooSmall);
        os::Close(files.archive);
        DropDeleteList(request, deleteList);
        return;
    }
    os::Close(files.archive);
    CheckOrExit(os::Create(files.archive, request.archivePath));
    volumes.Writing(files.archive);
    WriteArchiveStart(files.archive, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(files.request, records));
    CompressRun compress = MakeCompressRun(request, state);
    compress.volumes = &volumes;
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(os::SeekRecord(files.request, index));
        CheckOrExit(ReadTextRecord(files.request, record));
        if (record.empty()) continue;
        ExitOnFault(CompressEntry(compress, files.archive, record));
        AddToDeleteList(request, deleteList, record);
        if (compress.breakFlag) {
            // Esc between blocks leaves a volume half written; Esc at the prompt leaves only
            // complete volumes behind.
            volumes.Abandon();
            os::Close(files.archive);
            os::Close(files.request);
            DropDeleteList(request, deleteList);
            return;
        }
    }
    HideCursor();
    os::Close(files.request);
    CheckOrExit(os::Close(files.archive));
    volumes.Done();
    DeleteArchivedFiles(request, deleteList);
}

void RunCreateMva(const EngineRequest& request, CommandFiles& files) {
    RunCreateMvaCommand(request, files);
}

// ---- Extracting side ----------------------------------------------------------------------

bool DiskPrompt::Find(const std::string& path) {
    return AskForDisk(kNextDiskExtracting, path,
                      [&path] { return os::Exists(path) && !os::IsDirectory(path); });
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
        progress_.CountFile(entry.header.uncompressedSize);
        ++tally_.problems;
    }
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

// The entries of a set in order, over its volumes: the first volume's file count says how
// many there are, so the set goes on over volumes whose first entry begins there.
class SetEntries : public EntryWalk {
  public:
    SetEntries(os::File& archive, ProgressWindow& progress, std::string_view displayName,
               EntryTally& tally, VolumeReader& volumes, uint32_t position, uint32_t volumeSize,
               uint16_t fileCount)
        : archive_(archive),
          progress_(progress),
          displayName_(displayName),
          tally_(tally),
          volumes_(volumes),
          position_(position),
          volumeSize_(volumeSize),
          fileCount_(fileCount) {}

    Step Next(ArchiveEntry& entry) override {
        for (;;) {
            while (position_ < volumeSize_) {
                int error = 0;
                const WalkStatus status =
                    ReadEntryAt(archive_, position_, volumeSize_, entry, error);
                if (status == WalkStatus::IoError) IoErrorExit(error);
                if (status != WalkStatus::Entry) {
                    damaged_ = true;
                    return Step::Stop;
                }
                const EntryHeader& first = entry.header;
                const bool continuation = (first.flags & EntryFlags::kContinuesPrevious) != 0;
                if (!continuation && !IsPassedOver(first)) {
                    ++filesReached_;
                    ++tally_.entries;
                    notUnpackedGoesOn_ = false;
                    return Step::Entry;
                }
                // Every split entry is followed from its first part, so any other part met
                // here whose start was not passed over is damage.
                if (continuation && !notUnpackedGoesOn_ && !IsPassedOver(first)) {
                    MessageWindow(std::string(kArchivePrefix) + std::string(displayName_) +
                                  std::string(kIsDamaged));
                    progress_.RestoreWorkingWindow();
                    ++tally_.entries;
                    ++tally_.problems;
                }
                if (!continuation) ++filesReached_;
                notUnpackedGoesOn_ = (first.flags & EntryFlags::kContinuesOnNext) != 0;
                position_ = entry.End();
            }
            if (filesReached_ >= fileCount_) return Step::End;
            uint8_t flags = 0;
            if (!volumes_.NextVolume(archive_, flags)) {
                ExitOnFault(volumes_.Fault());
                volumeRefused_ = true;
                return Step::Stop;
            }
            volumeSize_ = volumes_.VolumeSize();
            position_ = kArchiveHeaderSize;
        }
    }

    bool After(const ArchiveEntry& entry, const UnpackedListEntry& done) override {
        if (done.end != EntryEnd::Judged) {
            notUnpackedGoesOn_ = (entry.header.flags & EntryFlags::kContinuesOnNext) != 0;
            position_ = entry.End();
            return true;
        }
        uint32_t partStart = entry.offset;
        if (done.unpacked.result.volumeChanges != 0) {
            volumeSize_ = volumes_.VolumeSize();
            partStart = kArchiveHeaderSize;
        }
        position_ = partStart + done.unpacked.last.entryLength;
        return true;
    }

    // The volume open now, as far as it goes.
    std::optional<AheadRange> Ahead() const override {
        return AheadRange{volumeSize_, static_cast<uint64_t>(volumes_.Changes())};
    }

    // Damage ends the command: the files of the set not reached count as failed too.
    void CountNotReached() {
        tally_.entries = std::max<int>(tally_.entries, fileCount_);
        tally_.problems += 1 + std::max<int>(0, fileCount_ - static_cast<int>(filesReached_));
    }
    bool Damaged() const { return damaged_; }
    bool VolumeRefused() const { return volumeRefused_; }

  private:
    os::File& archive_;
    ProgressWindow& progress_;
    std::string_view displayName_;
    EntryTally& tally_;
    VolumeReader& volumes_;
    uint32_t position_, volumeSize_;
    uint16_t fileCount_;
    uint32_t filesReached_ = 0;
    // The entry walked last was not unpacked and goes on on the next volume: the part that
    // continues it is passed over too.
    bool notUnpackedGoesOn_ = false;
    bool damaged_ = false, volumeRefused_ = false;
};

}  // namespace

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
    if (headerStatus == HeaderStatus::IoError) IoErrorExit(error);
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
    std::optional<DecodeAhead> ahead;
    if (state.threads) job.ahead = &ahead.emplace(*state.threads, false);
    EntryTally tally;
    MvaScreen screen(progress, tally);
    SetEntries entries(files.archive, progress, request.archiveDisplayName, tally, volumes,
                       kArchiveHeaderSize + header.commentLength, volumeSize, header.fileCount);
    const UnpackListResult result = UnpackList(job, entries, screen);
    if (result.last) ExitOnFault(result.last->fault);
    if (entries.Damaged()) {
        damaged();
        entries.CountNotReached();
    } else if (entries.VolumeRefused() || result.last) {
        // Esc at a block end or at the prompt, or a damaged volume after the change.
        os::Close(files.archive);
        if (volumes.FoundDamage()) entries.CountNotReached();
    } else {
        os::Close(files.archive);
    }
    ShowProblems(progress, tally, false);
}

void RunExtractMva(const EngineRequest& request, CommandFiles& files) {
    RunExtractMvaCommand(request, files);
}

}  // namespace zeb
