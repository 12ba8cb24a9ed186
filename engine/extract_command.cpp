// extract_command.cpp — "extract", "extractpath" and "test".
#include "engine/extract_command.h"

#include <optional>
#include <string>

#include "codec/codec_memory.h"
#include "archive/extract_entry.h"
#include "engine/commands.h"
#include "archive/output_path.h"
#include "archive/unpack_entry.h"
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

// Creates the output file; an existing file loses its read-only, hidden and system bits first.
void CreateOutput(os::File& out, const std::string& path) {
    if (os::Create(out, path) == 0) return;
    os::SetAttributes(path, os::kAttrArchive);
    CheckOrExit(os::Create(out, path));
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

    uint32_t records = 0;
    CheckOrExit(os::RecordCount(run.request, records));
    CheckOrExit(os::SeekRecord(run.request, kFirstListRecord));
    const bool passwordGiven = !run.password.empty();
    VolumeReader volumes(run.archivePath);
    EntryTally tally;
    tally.entries = static_cast<int>(records > kFirstListRecord ? records - kFirstListRecord : 0);
    // Damage ends the command: the entry there and every one not reached count as failed.
    auto damaged = [&](uint32_t index) {
        tally.problems += static_cast<int>(records - index);
        ShowProblems(progress, tally, test);
    };
    for (uint32_t index = kFirstListRecord; index < records; ++index) {
        std::string record;
        CheckOrExit(ReadTextRecord(run.request, record));
        const int32_t value = FieldValue(record, 1, record.size());
        const uint32_t offset = value < 0 ? archiveSize : static_cast<uint32_t>(value);
        ArchiveEntry entry;
        const WalkStatus status = ReadEntryAt(run.archive, offset, archiveSize, entry, error);
        if (status == WalkStatus::IoError) IoErrorExit(error);
        if (status != WalkStatus::Entry) {
            ReportDamaged(run);
            damaged(index);
            return;
        }
        const uint32_t size = entry.header.uncompressedSize;
        if (IsPassedOver(entry.header)) {
            --tally.entries;
            continue;
        }
        const std::string displayName = EntryDisplayName(entry.header);

        os::File out;
        std::string outputPath;
        if (test) {
            progress.NewLine();
            progress.WriteText(ScreenText(displayName));
        } else {
            const std::string_view storedPath =
                run.extractWithoutPaths ? std::string_view{} : std::string_view(entry.path);
            const OutputPlan plan = PlanOutput(run.targetDirectory, storedPath, entry.header);
            progress.NewLine();
            if (plan.check != OutputCheck::Ok) {
                progress.WriteText(ScreenText(WithBackslash(run.targetDirectory) +
                                              std::string(storedPath) + displayName));
                Refuse(run, size);
                ++tally.problems;
                continue;
            }
            outputPath = plan.path;
            const bool foldersReady = CreateOutputFolders(run.targetDirectory, plan.components);
            progress.WriteText(ScreenText(outputPath));
            if (!foldersReady || os::IsDirectory(outputPath)) {
                Refuse(run, size);
                ++tally.problems;
                continue;
            }
            // The name is tested literally: it holds no wildcard, and no search pattern is made.
            if (run.askBeforeOverwrite && os::Exists(outputPath)) {
                const Answer answer = AskOverwrite(displayName);
                if (answer == Answer::Break) {
                    run.userBreak = true;
                    ShowProblems(progress, tally, test);
                    return;
                }
                if (answer == Answer::Skip) {
                    progress.WriteText(kSkipped);
                    progress.CountFile(size);
                    ++tally.problems;
                    continue;
                }
                os::SetAttributes(outputPath, os::kAttrArchive);
                CheckOrExit(os::Create(out, outputPath));
            } else {
                CreateOutput(out, outputPath);
            }
        }
        std::optional<ScopedOutputFile> written;
        if (!test) written.emplace(out, outputPath);
        if (entry.header.commentLength != 0) {
            std::string comment;
            CheckOrExit(
                ReadBytesAt(run.archive, entry.commentOffset, entry.header.commentLength, comment));
            WriteComment(progress, comment);
        }

        const UnpackedEntry unpacked =
            UnpackEntry(run.codec, run.archive, entry, test ? nullptr : &out, &progress, &volumes,
                        run.key, passwordGiven);
        const ExtractResult& result = unpacked.result;
        ExitOnFault(result.fault);
        if (result.broken) {
            run.userBreak = true;
            os::Close(run.archive);
            if (written) written->CloseAndErase();
            os::Close(run.request);
            if (volumes.FoundDamage())
                damaged(index);
            else
                ShowProblems(progress, tally, test);
            return;
        }
        // A split entry is judged, stamped and given attributes by its last part.
        const bool changed = result.volumeChanges != 0;
        const bool good = unpacked.good;
        if (!test) {
            if (good) {
                StampOutput(out, unpacked.last);
                CheckOrExit(os::Close(out));
                GiveStoredAttributes(outputPath, unpacked.last);
            } else {
                written->CloseAndErase();
            }
        }
        if (good) {
            progress.WriteText(kCrcOk);
        } else {
            progress.WriteText(test ? kBadCrcTest : kBadCrcExtract);
            os::Sound(400, 200);
            ++tally.problems;
        }
        if (changed && index + 1 < records) {
            // The offsets of the list belong to the first volume: ask for its disk again.
            os::Close(run.archive);
            const std::string& first = run.archivePath;
            if (!(os::Exists(first) && !os::IsDirectory(first)) &&
                !AskForDisk(kNextDiskExtracting, first,
                            [&first] { return os::Exists(first) && !os::IsDirectory(first); })) {
                run.userBreak = true;
                os::Close(run.request);
                ShowProblems(progress, tally, test);
                return;
            }
            CheckOrExit(os::Open(run.archive, first, os::Access::Read));
            CheckOrExit(os::Size(run.archive, archiveSize));
            volumes = VolumeReader(first);
        }
    }
    HideCursor();
    os::Close(run.request);
    os::Close(run.archive);
    ShowProblems(progress, tally, test);
}

void RunExtract(EngineRun& run) { RunExtractCommand(run); }
void RunTest(EngineRun& run) { RunExtractCommand(run); }

}  // namespace zeb
