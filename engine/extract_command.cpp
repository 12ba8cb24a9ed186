// extract_command.cpp — "extract", "extractpath" and "test".
#include "engine/extract_command.h"

#include <optional>
#include <string>

#include "archive/extract_entry.h"
#include "archive/output_path.h"
#include "archive/unpack_entry.h"
#include "archive/unpack_list.h"
#include "codec/codec_memory.h"
#include "engine/commands.h"
#include "engine/request_file.h"
#include "engine/volumes.h"
#include "os/devices.h"
#include "os/dos.h"
#include "os/files.h"
#include "os/screen.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

enum class Answer { Overwrite, Skip, Break };

// The overwrite question on the status line: J or Enter overwrite, N skips, Esc ends.
Answer AskOverwrite(std::string_view displayName) {
    const int column = os::WhereX(), row = os::WhereY();
    ShowStatusLine(Format(kOverwriteQuestion, {ScreenText(displayName)}), kStatusLineColor);
    char key = 0;
    do {
        key = os::DosUpper(WaitKey());
    } while (key != 'N' && key != 'J' && key != '\r' && key != 27);
    if (key == 27) return Answer::Break;
    EndStatusLine(column, row);
    return key == 'N' ? Answer::Skip : Answer::Overwrite;
}

void WriteComment(ProgressWindow& progress, std::string_view comment) {
    progress.NewLine();
    progress.WriteText(comment);
    progress.NewLine();
}

// An entry that is not written: the reason on its line, a beep, and it counts as done.
void Refuse(EngineRun& run, uint32_t size) {
    run.progress.WriteText(kRefusedEntry);
    os::Sound(400, 200);
    run.progress.CountFile(size);
}

void ReportDamaged(EngineRun& run) {
    MessageWindow(std::string(kArchivePrefix) + run.archiveDisplayName + std::string(kIsDamaged));
    os::Close(run.archive);
    os::Close(run.request);
}

}  // namespace

void ShowProblems(ProgressWindow& progress, const EntryTally& tally, bool testing) {
    if (tally.problems == 0) return;
    progress.RestoreWorkingWindow();  // a message window may have left the whole screen
    progress.NewLine();
    progress.NewLine();
    progress.WriteText(
        Format(testing ? kTestProblems : kExtractProblems, {tally.problems, tally.entries}));
    ShowStatusLine(kAnyKeyToContinue, kAnyKeyColor);
    WaitKey();
}

namespace {

// The extracting commands' screen: each entry's line in the working window, the overwrite
// question on the status line, and the tally of entries that did not come out whole.
class ExtractScreen : public UnpackFrontEnd {
  public:
    ExtractScreen(EngineRun& run, EntryTally& tally) : run_(run), tally_(tally) {}

    EntryProgress* Progress() override { return &run_.progress; }
    bool Planned(const ArchiveEntry& entry, const std::string& path) override {
        run_.progress.NewLine();
        run_.progress.WriteText(ScreenText(run_.testMode ? EntryDisplayName(entry.header) : path));
        return true;
    }
    void Refused(const ArchiveEntry& entry, const std::string& shown, OutputRefusal) override {
        run_.progress.NewLine();
        run_.progress.WriteText(ScreenText(shown));
        Refuse(run_, entry.header.uncompressedSize);
        ++tally_.problems;
    }
    OverwriteAnswer AskOverwrite(const ArchiveEntry& entry, const std::string&) override {
        if (!run_.askBeforeOverwrite) return OverwriteAnswer::Replace;
        const Answer answer = zeb::AskOverwrite(EntryDisplayName(entry.header));
        if (answer == Answer::Break) return OverwriteAnswer::Break;
        if (answer == Answer::Overwrite) return OverwriteAnswer::Replace;
        run_.progress.WriteText(kSkipped);
        run_.progress.CountFile(entry.header.uncompressedSize);
        ++tally_.problems;
        return OverwriteAnswer::Keep;
    }
    void EntryComment(std::string_view comment) override { WriteComment(run_.progress, comment); }
    void Judged(const ArchiveEntry&, const UnpackedEntry& unpacked, const std::string&) override {
        if (unpacked.good) {
            run_.progress.WriteText(kCrcOk);
            return;
        }
        run_.progress.WriteText(run_.testMode ? kBadCrcTest : kBadCrcExtract);
        os::Sound(400, 200);
        ++tally_.problems;
    }

  private:
    EngineRun& run_;
    EntryTally& tally_;
};

// The entries of the request's list, by their offsets in the first volume.
class ListedEntries : public EntryWalk {
  public:
    ListedEntries(EngineRun& run, EntryTally& tally, VolumeReader& volumes, uint32_t archiveSize)
        : run_(run), tally_(tally), volumes_(volumes), archiveSize_(archiveSize) {
        CheckOrExit(os::RecordCount(run.request, records_));
        CheckOrExit(os::SeekRecord(run.request, kFirstListRecord));
        index_ = kFirstListRecord;
        tally.entries =
            static_cast<int>(records_ > kFirstListRecord ? records_ - kFirstListRecord : 0);
    }

    Step Next(ArchiveEntry& entry) override {
        for (; index_ < records_; ++index_) {
            std::string record;
            CheckOrExit(ReadTextRecord(run_.request, record));
            const int32_t value = FieldValue(record, 1, record.size());
            const uint32_t offset = value < 0 ? archiveSize_ : static_cast<uint32_t>(value);
            int error = 0;
            const WalkStatus status = ReadEntryAt(run_.archive, offset, archiveSize_, entry, error);
            if (status == WalkStatus::IoError) IoErrorExit(error);
            if (status != WalkStatus::Entry) {
                damaged_ = true;
                return Step::Stop;
            }
            if (!IsPassedOver(entry.header)) return Step::Entry;
            --tally_.entries;
        }
        return Step::End;
    }

    bool After(const ArchiveEntry&, const UnpackedListEntry& done) override {
        const bool changed =
            done.end == EntryEnd::Judged && done.unpacked.result.volumeChanges != 0;
        if (changed && index_ + 1 < records_) {
            // The offsets of the list belong to the first volume: ask for its disk again.
            os::Close(run_.archive);
            const std::string& first = run_.archivePath;
            if (!(os::Exists(first) && !os::IsDirectory(first)) &&
                !AskForDisk(kNextDiskExtracting, first,
                            [&first] { return os::Exists(first) && !os::IsDirectory(first); })) {
                diskRefused_ = true;
                return false;
            }
            CheckOrExit(os::Open(run_.archive, first, os::Access::Read));
            CheckOrExit(os::Size(run_.archive, archiveSize_));
            volumes_.Restart(first);
        }
        ++index_;
        return true;
    }

    // Damage ends the command: the entry there and every one not reached count as failed.
    void CountNotReached() { tally_.problems += static_cast<int>(records_ - index_); }
    bool Damaged() const { return damaged_; }
    bool DiskRefused() const { return diskRefused_; }

  private:
    EngineRun& run_;
    EntryTally& tally_;
    VolumeReader& volumes_;
    uint32_t archiveSize_;
    uint32_t records_ = 0, index_ = 0;
    bool damaged_ = false, diskRefused_ = false;
};

}  // namespace

UnpackListJob EngineUnpackJob(EngineRun& run, EntryOutput& output, VolumeSource& volumes) {
    UnpackListJob job;
    job.memory = &run.codec;
    job.archive = &run.archive;
    job.targetDirectory = run.targetDirectory;
    job.output = &output;
    job.volumes = &volumes;
    job.key = run.key;
    job.passwordGiven = !run.password.empty();
    job.showComments = true;
    return job;
}

void RunExtractCommand(EngineRun& run) {
    const bool test = run.testMode;
    if (!StartCommand(run, false, test ? kTestTitle : kExtractTitle, test ? 30 : 34)) return;
    ProgressWindow& progress = run.progress;

    uint32_t archiveSize = 0;
    CheckOrExit(os::Size(run.archive, archiveSize));
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus headerStatus =
        ReadArchiveHeaderAt(run.archive, 0, archiveSize, header, error);
    if (headerStatus == HeaderStatus::IoError) IoErrorExit(error);
    if (headerStatus != HeaderStatus::Ok) {
        ReportDamaged(run);
        return;
    }
    if (header.commentLength != 0) {
        std::string comment;
        CheckOrExit(ReadBytesAt(run.archive, kArchiveHeaderSize, header.commentLength, comment));
        WriteComment(progress, comment);
    }

    VolumeReader volumes(run.archivePath);
    InPlaceOutput output;
    UnpackListJob job = EngineUnpackJob(run, output, volumes);
    job.test = test;
    job.withPaths = !run.extractWithoutPaths;
    EntryTally tally;
    ExtractScreen screen(run, tally);
    ListedEntries list(run, tally, volumes, archiveSize);
    const UnpackListResult result = UnpackList(job, list, screen);

    if (list.Damaged()) {
        ReportDamaged(run);
        list.CountNotReached();
    } else if (list.DiskRefused()) {
        run.userBreak = true;
        os::Close(run.request);
    } else if (result.last) {
        ExitOnFault(result.last->fault);
        run.userBreak = true;
        if (result.last->end == EntryEnd::Broken) {
            os::Close(run.archive);
            os::Close(run.request);
            if (volumes.FoundDamage()) list.CountNotReached();
        }
    } else {
        HideCursor();
        os::Close(run.request);
        os::Close(run.archive);
    }
    ShowProblems(progress, tally, test);
}

void RunExtract(EngineRun& run) { RunExtractCommand(run); }
void RunTest(EngineRun& run) { RunExtractCommand(run); }

}  // namespace zeb
