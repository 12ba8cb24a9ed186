// extract_command.cpp — "extract", "extractpath" and "test".
#include "engine/extract_command.h"

#include <optional>
#include <string>

#include "archive/decode_ahead.h"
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

// Runs the commands that unpack or check the entries of an archive. RunExtractCommand reads the
// archive header, then lets UnpackList drive two objects: ListedEntries finds each entry by its
// offset in the request file, and ExtractScreen shows it and settles the overwrite question. Both
// change one EntryTally, which ShowProblems turns into the closing summary. ListedEntries must be
// built before the walk, because its constructor sets the total. How the walk stopped decides
// which files are still to be closed.
enum class Answer { Overwrite, Skip, Break };

// The overwrite question on the status line: J or Enter overwrite, N skips, Esc ends.
Answer AskOverwrite(std::string_view displayName) {
    // The cursor stands behind the entry's path here; the position is kept so that the result can
    // be appended to that same line after the question.
    const int column = os::WhereX(), row = os::WhereY();
    ShowStatusLine(Format(kOverwriteQuestion, {ScreenText(displayName)}), kStatusLineColor);
    char key = 0;
    do {
        // Upper case makes j and n count as answers too; other keys just wait again.
        key = os::DosUpper(WaitKey());
    } while (key != 'N' && key != 'J' && key != '\r' && key != 27);
    if (key == 27) return Answer::Break;
    EndStatusLine(column, row);
    return key == 'N' ? Answer::Skip : Answer::Overwrite;
}

// Ends on a fresh line. The next entry starts with a NewLine of its own, which leaves the empty
// line below the comment.
void WriteComment(ProgressWindow& progress, std::string_view comment) {
    progress.NewLine();
    progress.WriteText(comment);
    progress.NewLine();
}

// An entry that is not written: the reason on its line, a beep, and it counts as done.
void Refuse(ProgressWindow& progress, uint32_t size) {
    progress.WriteText(kRefusedEntry);
    os::Sound(400, 200);
    // The full size is counted although nothing was written, so the byte total still reaches its
    // end.
    progress.CountFile(size);
}

// Closes both files, so a caller may only do counting and screen work afterwards.
void ReportDamaged(const EngineRequest& request, CommandFiles& files) {
    MessageWindow(std::string(kArchivePrefix) + request.archiveDisplayName +
                  std::string(kIsDamaged));
    os::Close(files.archive);
    os::Close(files.request);
}

}  // namespace

void ShowProblems(ProgressWindow& progress, const EntryTally& tally, bool testing) {
    if (tally.problems == 0) return;
    progress.RestoreWorkingWindow();  // a message window may have left the whole screen
    // The first NewLine ends the last entry's line, the second leaves an empty line above the
    // summary.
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
    ExtractScreen(ProgressWindow& progress, bool test, bool askBeforeOverwrite, EntryTally& tally)
        : progress_(progress),
          test_(test),
          askBeforeOverwrite_(askBeforeOverwrite),
          tally_(tally) {}

    EntryProgress* Progress() override { return &progress_; }
    // Leaves the line open: Judged or a skip appends the outcome to it. A check shows only the
    // entry's display name, since no output path matters there.
    bool Planned(const ArchiveEntry& entry, const std::string& path) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(test_ ? EntryDisplayName(entry.header) : path));
        return true;
    }
    // Starts a line of its own, because Refuse only appends the reason to the current one.
    void Refused(const ArchiveEntry& entry, const std::string& shown, OutputRefusal) override {
        progress_.NewLine();
        progress_.WriteText(ScreenText(shown));
        Refuse(progress_, entry.header.uncompressedSize);
        ++tally_.problems;
    }
    // A skipped entry counts as a problem and with its full size as done; a break changes neither
    // the tally nor the progress.
    OverwriteAnswer AskOverwrite(const ArchiveEntry& entry, const std::string&) override {
        if (!askBeforeOverwrite_) return OverwriteAnswer::Replace;
        // The qualifier is needed: inside the class the member of the same name hides the free
        // function.
        const Answer answer = zeb::AskOverwrite(EntryDisplayName(entry.header));
        if (answer == Answer::Break) return OverwriteAnswer::Break;
        if (answer == Answer::Overwrite) return OverwriteAnswer::Replace;
        progress_.WriteText(kSkipped);
        progress_.CountFile(entry.header.uncompressedSize);
        ++tally_.problems;
        return OverwriteAnswer::Keep;
    }
    void EntryComment(std::string_view comment) override { WriteComment(progress_, comment); }
    void Judged(const ArchiveEntry&, const UnpackedEntry& unpacked, const std::string&) override {
        if (unpacked.good) {
            progress_.WriteText(kCrcOk);
            return;
        }
        progress_.WriteText(test_ ? kBadCrcTest : kBadCrcExtract);
        os::Sound(400, 200);
        ++tally_.problems;
    }

  private:
    ProgressWindow& progress_;
    bool test_, askBeforeOverwrite_;
    EntryTally& tally_;
};

// The entries of the request's list, by their offsets in the first volume.
class ListedEntries : public EntryWalk {
  public:
    ListedEntries(const std::string& archivePath, CommandFiles& files, EntryTally& tally,
                  VolumeReader& volumes, uint32_t archiveSize)
        : archivePath_(archivePath),
          files_(files),
          tally_(tally),
          volumes_(volumes),
          archiveSize_(archiveSize) {
        // The file position and index_ must stay in step from here on: each pass of the loop in
        // Next reads exactly one record.
        CheckOrExit(os::RecordCount(files.request, records_));
        CheckOrExit(os::SeekRecord(files.request, kFirstListRecord));
        index_ = kFirstListRecord;
        // The record numbers are unsigned, so without the comparison a request that ends before
        // its list would wrap round to a huge count.
        tally.entries =
            static_cast<int>(records_ > kFirstListRecord ? records_ - kFirstListRecord : 0);
    }

    // Returns with index_ still on the entry it found; After moves it on. Only passed-over entries
    // are stepped over by the loop itself.
    Step Next(ArchiveEntry& entry) override {
        for (; index_ < records_; ++index_) {
            std::string record;
            CheckOrExit(ReadTextRecord(files_.request, record));
            const int32_t value = FieldValue(record, 1, record.size());
            // A negative offset is replaced by the archive's size, a place where no entry can
            // start, so it ends as damage instead of turning into a large unsigned offset.
            const uint32_t offset = value < 0 ? archiveSize_ : static_cast<uint32_t>(value);
            int error = 0;
            const WalkStatus status =
                ReadEntryAt(files_.archive, offset, archiveSize_, entry, error);
            if (status == WalkStatus::IoError) IoErrorExit(error);
            if (status != WalkStatus::Entry) {
                // index_ stays on the bad record, so CountNotReached includes it.
                damaged_ = true;
                return Step::Stop;
            }
            if (!IsPassedOver(entry.header)) return Step::Entry;
            // The constructor counted this record; taking it off keeps the summary to entries that
            // were really handled.
            --tally_.entries;
        }
        return Step::End;
    }

    bool After(const ArchiveEntry&, const UnpackedListEntry& done) override {
        const bool changed =
            done.end == EntryEnd::Judged && done.unpacked.result.volumeChanges != 0;
        // After the last record there is nothing left to look up in the first volume, so no disk
        // is asked for.
        if (changed && index_ + 1 < records_) {
            // The offsets of the list belong to the first volume: ask for its disk again.
            os::Close(files_.archive);
            const std::string& first = archivePath_;
            if (!(os::Exists(first) && !os::IsDirectory(first)) &&
                !AskForDisk(kNextDiskExtracting, first,
                            [&first] { return os::Exists(first) && !os::IsDirectory(first); })) {
                // The archive is already closed at this point and not opened again, which is why
                // the caller then closes only the request file.
                diskRefused_ = true;
                return false;
            }
            CheckOrExit(os::Open(files_.archive, first, os::Access::Read));
            // The size is read anew because Next checks the offsets against it and Ahead reports
            // it.
            CheckOrExit(os::Size(files_.archive, archiveSize_));
            volumes_.Restart(first);
            ++restarts_;
        }
        ++index_;
        return true;
    }

    // The first volume, as far as it goes; a new range after each return to it.
    std::optional<AheadRange> Ahead() const override { return AheadRange{archiveSize_, restarts_}; }

    // Damage ends the command: the entry there and every one not reached count as failed.
    void CountNotReached() { tally_.problems += static_cast<int>(records_ - index_); }
    bool Damaged() const { return damaged_; }
    bool DiskRefused() const { return diskRefused_; }

  private:
    // Refers to the request's string, which must outlive this object.
    const std::string& archivePath_;
    CommandFiles& files_;
    EntryTally& tally_;
    VolumeReader& volumes_;
    uint32_t archiveSize_;
    // index_ counts records from the start of the request file, not entries of the list.
    uint32_t records_ = 0, index_ = 0;
    uint64_t restarts_ = 0;
    bool damaged_ = false, diskRefused_ = false;
};

}  // namespace

// The job holds the addresses of the caller's objects and owns none of them, so they must live
// until UnpackList returns. The caller still sets test, withPaths and ahead.
UnpackListJob EngineUnpackJob(const EngineRequest& request, CommandState& state, os::File& archive,
                              EntryOutput& output, VolumeSource& volumes) {
    UnpackListJob job;
    job.memory = &state.codec;
    job.archive = &archive;
    job.targetDirectory = request.targetDirectory;
    job.output = &output;
    job.volumes = &volumes;
    job.key = request.key;
    job.passwordGiven = !request.password.empty();
    job.showComments = true;
    return job;
}

void RunExtractCommand(const EngineRequest& request, CommandFiles& files, ExtractMode mode) {
    const bool test = mode.test;
    CommandState state(request);
    if (!StartCommand(state, request, files.archive, false, test ? kTestTitle : kExtractTitle,
                      test ? 30 : 34))
        return;
    ProgressWindow& progress = state.progress;

    uint32_t archiveSize = 0;
    CheckOrExit(os::Size(files.archive, archiveSize));
    ArchiveHeader header;
    int error = 0;
    const HeaderStatus headerStatus =
        ReadArchiveHeaderAt(files.archive, 0, archiveSize, header, error);
    if (headerStatus == HeaderStatus::IoError) IoErrorExit(error);
    // A bad archive header ends the command before any entry is counted, so no summary follows.
    if (headerStatus != HeaderStatus::Ok) {
        ReportDamaged(request, files);
        return;
    }
    // The archive's comment lies right behind the fixed-size header. Without one nothing is
    // printed, not even empty lines.
    if (header.commentLength != 0) {
        std::string comment;
        CheckOrExit(ReadBytesAt(files.archive, kArchiveHeaderSize, header.commentLength, comment));
        WriteComment(progress, comment);
    }

    VolumeReader volumes(request.archivePath);
    InPlaceOutput output;
    UnpackListJob job = EngineUnpackJob(request, state, files.archive, output, volumes);
    job.test = test;
    job.withPaths = mode.withPaths;
    // Built only when the command has threads. The job keeps the address of the object inside, so
    // the optional must stay in scope until the walk is over.
    std::optional<DecodeAhead> ahead;
    if (state.threads) job.ahead = &ahead.emplace(*state.threads, test);
    EntryTally tally;
    ExtractScreen screen(progress, test, request.askBeforeOverwrite, tally);
    ListedEntries list(request.archivePath, files, tally, volumes, archiveSize);
    const UnpackListResult result = UnpackList(job, list, screen);

    if (list.Damaged()) {
        ReportDamaged(request, files);
        // With three listed entries and a bad second offset, two records are left, and the summary
        // says 2 of 3.
        list.CountNotReached();
    } else if (list.DiskRefused()) {
        // The archive was closed in After before the disk was asked for.
        os::Close(files.request);
    } else if (result.last) {
        ExitOnFault(result.last->fault);
        if (result.last->end == EntryEnd::Broken) {
            os::Close(files.archive);
            os::Close(files.request);
            // Only damage found by the volume reader turns the remaining entries into problems; a
            // walk broken off for another reason leaves the tally as it is.
            if (volumes.FoundDamage()) list.CountNotReached();
        }
    } else {
        HideCursor();
        os::Close(files.request);
        os::Close(files.archive);
    }
    // Comes last on all these ways out, since it may wait for a key; the files closed above are
    // not held open meanwhile.
    ShowProblems(progress, tally, test);
}

void RunExtract(const EngineRequest& request, CommandFiles& files) {
    RunExtractCommand(request, files, kExtractWithoutPaths);
}
void RunExtractWithPaths(const EngineRequest& request, CommandFiles& files) {
    RunExtractCommand(request, files, kExtractWithPaths);
}
void RunTest(const EngineRequest& request, CommandFiles& files) {
    RunExtractCommand(request, files, kTestOnly);
}

}  // namespace zeb
