// volumes.cpp — volume names, disk prompts, the volume changes, "MVA" and "extractmva".
#include "engine/volumes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "codec/codec_memory.h"
#include "engine/add_command.h"
#include "engine/commands.h"
#include "engine/extract_command.h"
#include "archive/output_path.h"
#include "archive/unpack_entry.h"
#include "engine/request_file.h"
#include "os/devices.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/screen.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {


}  // namespace

std::string NextVolumePath(std::string_view volumePath) {
    const os::PathParts parts = os::SplitPath(volumePath);
    return parts.directory + parts.name + NextVolumeExtension(parts.extension);
}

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
    ArchiveHeader header;  // later volumes carry no counts and no comment
    WriteArchiveStart(archive, header, {});
    headerPosition = kArchiveHeaderSize;
    bytesLeft = freeBytes - static_cast<int32_t>(kArchiveHeaderSize);
    if (continuation != nullptr) {
        continuation->pathLength = 0;
        continuation->commentLength = 0;
        const EntryHeaderBytes bytes = EncodeEntryHeader(*continuation);
        WriteOrExit(archive,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        bytesLeft -= static_cast<int32_t>(kEntryHeaderSize);
    }
    return true;
}

// ---- "MVA" --------------------------------------------------------------------------------

void RunCreateMvaCommand(EngineRun& run) {
    if (!StartCommand(run, true, kMvaTitle, 24)) return;
    os::File deleteList;
    CreateDeleteList(run, deleteList);
    run.multiVolume = true;

    ArchiveHeader header;
    header.fileCount = run.selectedFiles;
    header.byteTotal = static_cast<uint32_t>(run.selectedBytes);
    std::string comment;
    if (!run.commentFile.empty()) {
        const std::optional<std::string> text = ReadCommentFile(run.commentFile);
        if (!text) {
            MessageWindow(CommentMissingText(run.commentFile));
            os::Close(run.archive);
            DropDeleteList(run, deleteList);
            return;
        }
        comment = *text;
    }
    header.commentLength = static_cast<uint16_t>(comment.size());
    VolumeWriter volumes(run.archivePath, run.archiveDrive);
    volumes.bytesLeft = os::FreeBytes(run.archiveDrive) - static_cast<int32_t>(comment.size()) -
                        static_cast<int32_t>(kArchiveHeaderSize);
    if (volumes.bytesLeft < kMinFirstDisk) {
        MessageWindow(kFirstDiskTooSmall);
        os::Close(run.archive);
        DropDeleteList(run, deleteList);
        return;
    }
    os::Close(run.archive);
    CheckOrExit(os::Create(run.archive, run.archivePath));
    volumes.Writing(run.archive);
    WriteArchiveStart(run.archive, header, comment);

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(run.request, records));
    CompressRun compress = MakeCompressRun(run);
    compress.volumes = &volumes;
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(os::SeekRecord(run.request, index));
        CheckOrExit(ReadTextRecord(run.request, record));
        if (record.empty()) continue;
        ExitOnFault(CompressEntry(compress, run.archive, record));
        AddToDeleteList(run, deleteList, record);
        if (compress.breakFlag) {
            // Esc between blocks leaves a volume half written; Esc at the prompt leaves only
            // complete volumes behind.
            run.userBreak = true;
            volumes.Abandon();
            os::Close(run.archive);
            os::Close(run.request);
            DropDeleteList(run, deleteList);
            return;
        }
    }
    HideCursor();
    os::Close(run.request);
    CheckOrExit(os::Close(run.archive));
    volumes.Done();
    DeleteArchivedFiles(run, deleteList);
}

void RunCreateMva(EngineRun& run) { RunCreateMvaCommand(run); }

// ---- Extracting side ----------------------------------------------------------------------

bool VolumeReader::NextVolume(os::File& archive, uint8_t& partFlags) {
    CheckOrExit(os::Close(archive));
    const std::string next = NextVolumePath(path_);
    const bool present = AskForDisk(kNextDiskExtracting, next,
                                    [&next] { return os::Exists(next) && !os::IsDirectory(next); });
    if (!present) return false;
    path_ = next;
    ++changes_;
    CheckOrExit(os::Open(archive, next, os::Access::Read));
    CheckOrExit(os::Size(archive, size_));
    // The volume's archive header is read but not tested; the continuation header must hold.
    ArchiveEntry part;
    int error = 0;
    const WalkStatus status = ReadEntryAt(archive, kArchiveHeaderSize, size_, part, error);
    if (status == WalkStatus::IoError) IoErrorExit(error);
    if (status != WalkStatus::Entry) {
        MessageWindow(std::string(kVolumePrefix) + ScreenText(next) + std::string(kIsDamaged));
        damaged_ = true;
        return false;
    }
    CheckOrExit(os::Seek(archive, part.dataOffset));
    header_ = part.header;
    partFlags = part.header.flags;
    return true;
}

// ---- "extractmva" -------------------------------------------------------------------------

void RunExtractMvaCommand(EngineRun& run) {
    if (!StartCommand(run, false, kExtractTitle, 33)) return;
    ProgressWindow& progress = run.progress;

    uint32_t volumeSize = 0;
    CheckOrExit(os::Size(run.archive, volumeSize));
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus headerStatus =
        ReadArchiveHeaderAt(run.archive, 0, volumeSize, header, error);
    if (headerStatus == HeaderStatus::IoError) IoErrorExit(error);
    auto damaged = [&run] {
        MessageWindow(std::string(kArchivePrefix) + run.archiveDisplayName +
                      std::string(kIsDamaged));
        os::Close(run.archive);
    };
    if (headerStatus != HeaderStatus::Ok) {
        damaged();
        return;
    }
    if (header.commentLength != 0) {
        std::string comment;
        CheckOrExit(ReadBytesAt(run.archive, kArchiveHeaderSize, header.commentLength, comment));
        progress.NewLine();
        progress.WriteText(comment);
        progress.NewLine();
    }

    const bool passwordGiven = !run.password.empty();
    VolumeReader volumes(run.archivePath);
    uint32_t position = kArchiveHeaderSize + header.commentLength;
    // Files of the set met so far; the first volume's file count says how many there are, so
    // the set goes on over volumes whose first entry begins there.
    uint32_t filesReached = 0;
    EntryTally tally;
    // Damage ends the command: the files of the set not reached count as failed too.
    auto endDamaged = [&] {
        tally.entries = std::max<int>(tally.entries, header.fileCount);
        tally.problems += 1 + std::max<int>(0, header.fileCount - static_cast<int>(filesReached));
        ShowProblems(progress, tally, false);
    };
    // The entry walked last was not unpacked and goes on on the next volume: the part that
    // continues it is passed over too.
    bool notUnpackedGoesOn = false;
    for (;;) {
        while (position < volumeSize) {
            ArchiveEntry entry;
            const WalkStatus status = ReadEntryAt(run.archive, position, volumeSize, entry, error);
            if (status == WalkStatus::IoError) IoErrorExit(error);
            if (status != WalkStatus::Entry) {
                damaged();
                endDamaged();
                return;
            }
            const EntryHeader& first = entry.header;
            const bool continuation = (first.flags & EntryFlags::kContinuesPrevious) != 0;
            if (continuation || IsPassedOver(first)) {
                // Every split entry is followed from its first part, so any other part met
                // here whose start was not passed over is damage.
                if (continuation && !notUnpackedGoesOn && !IsPassedOver(first)) {
                    MessageWindow(std::string(kArchivePrefix) + run.archiveDisplayName +
                                  std::string(kIsDamaged));
                    progress.RestoreWorkingWindow();
                    ++tally.entries;
                    ++tally.problems;
                }
                if (!continuation) ++filesReached;
                notUnpackedGoesOn = (first.flags & EntryFlags::kContinuesOnNext) != 0;
                position = entry.End();
                continue;
            }
            ++filesReached;
            ++tally.entries;
            notUnpackedGoesOn = false;
            const uint32_t size = first.uncompressedSize;
            const OutputPlan plan = PlanOutput(run.targetDirectory, entry.path, first);
            progress.NewLine();
            if (plan.check != OutputCheck::Ok) {
                progress.WriteText(ScreenText(WithBackslash(run.targetDirectory) + entry.path +
                                              EntryDisplayName(first)));
            } else {
                progress.WriteText(ScreenText(plan.path));
            }
            if (plan.check != OutputCheck::Ok ||
                !CreateOutputFolders(run.targetDirectory, plan.components) ||
                os::IsDirectory(plan.path)) {
                progress.WriteText(kRefusedEntry);
                os::Sound(400, 200);
                progress.CountFile(size);
                ++tally.problems;
                notUnpackedGoesOn = (first.flags & EntryFlags::kContinuesOnNext) != 0;
                position = entry.End();
                continue;
            }
            const std::string& outputPath = plan.path;
            if (os::Exists(outputPath)) os::SetAttributes(outputPath, os::kAttrArchive);
            os::File out;
            CheckOrExit(os::Create(out, outputPath));
            ScopedOutputFile written(out, outputPath);
            if (first.commentLength != 0) {
                std::string comment;
                CheckOrExit(
                    ReadBytesAt(run.archive, entry.commentOffset, first.commentLength, comment));
                progress.NewLine();
                progress.WriteText(comment);
                progress.NewLine();
            }
            const UnpackedEntry unpacked = UnpackEntry(run.codec, run.archive, entry, &out,
                                                       &progress, &volumes, run.key, passwordGiven);
            const ExtractResult& result = unpacked.result;
            ExitOnFault(result.fault);
            if (result.broken) {
                run.userBreak = true;
                os::Close(run.archive);
                written.CloseAndErase();
                if (volumes.FoundDamage())
                    endDamaged();
                else
                    ShowProblems(progress, tally, false);
                return;
            }
            const EntryHeader& last = unpacked.last;
            uint32_t partStart = entry.offset;
            if (result.volumeChanges != 0) {
                volumeSize = volumes.VolumeSize();
                partStart = kArchiveHeaderSize;
            }
            const int column = static_cast<int>(outputPath.size()) + 5;
            if (unpacked.good) {
                StampOutput(out, last);
                CheckOrExit(os::Close(out));
                GiveStoredAttributes(outputPath, last);
                progress.MoveToColumn(column);
                progress.WriteText(kCrcOkMva);
            } else {
                written.CloseAndErase();
                progress.MoveToColumn(column);
                progress.WriteText(kBadCrcMva);
                os::Sound(400, 200);
                ++tally.problems;
            }
            position = partStart + last.entryLength;
        }
        if (filesReached >= header.fileCount) break;
        uint8_t flags = 0;
        if (!volumes.NextVolume(run.archive, flags)) {
            run.userBreak = true;
            os::Close(run.archive);
            if (volumes.FoundDamage())
                endDamaged();
            else
                ShowProblems(progress, tally, false);
            return;
        }
        volumeSize = volumes.VolumeSize();
        position = kArchiveHeaderSize;
    }
    os::Close(run.archive);
    ShowProblems(progress, tally, false);
}

void RunExtractMva(EngineRun& run) { RunExtractMvaCommand(run); }

}  // namespace zeb
