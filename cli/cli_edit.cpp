// cli_edit.cpp — d and c: the archive rebuilt beside itself without some entries, or with
// another archive comment, and renamed over the old one when complete.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_rewrite.h"
#include "cli/cli_archive.h"
#include "cli/cli_commands.h"
#include "cli/cli_entry_comment.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/host_files.h"
#include "os/drives.h"
#include "os/files.h"
#include "support/fatal_exit.h"
#include "support/format.h"

namespace zeb::cli {
namespace {

// Deletes entries from an archive, and shows or replaces the comment of an archive or of one
// entry. Both commands end in Rebuild, which makes a new file beside the old one, copies any stub,
// lets a callback write the rest and then puts the file in place of the archive. Offsets planned
// from the open archive hold only for that same content, so the lock comes before the reading that
// a rewrite relies on. RunDelete locks first and plans once; RunComment reads freely, then locks,
// opens again and finds its entry again.
constexpr size_t kMaxCommentInput = 1u << 20;

// The exit code of a rewrite: a fault ends the program, damage found while copying (the
// archive changed since it was read) is said.
int RewriteCode(const RewriteResult& result, const std::string& shownArchive) {
    ExitOnFault(result.fault);
    // Nothing is said here about an interruption; the commands complain once Rebuild has returned,
    // so the message appears once.
    if (result.status == RewriteStatus::Broken) return kExitInterrupted;
    if (result.status == RewriteStatus::Damaged) {
        Complain(Format(kArchiveDamagedLeft, {shownArchive}));
        return kExitDamaged;
    }
    return 0;
}

// The new archive beside the old one: written by fill, then renamed over it. A self-extracting
// file keeps its stub in front and its executable bit.
template <typename Fill>
int Rebuild(const ArchiveTarget& target, OpenedArchive& arc, Fill fill) {
    PendingFiles temp;
    os::File out;
    std::string tempPath;
    SetActivity(Format(kWritingBeside, {PrintableHost(target.host)}));
    if (const int code =
            CreateBesideFile(out, target.directory, PrintableHost(target.host), tempPath);
        code != 0)
        return code;
    // From here until Keep, every return leaves the new file registered as pending.
    temp.Add(tempPath);
    // A base other than 0 is the length of the stub, so the bytes from 0 up to base go first and
    // the archive starts at the same offset as before.
    if (arc.base != 0) {
        uint32_t copied = 0;
        ExitOnFault(AppendBytes(arc.file, out, 0, arc.base, copied));
    }
    const int code = Interrupted() ? kExitInterrupted : fill(out);
    // The second look at Interrupted catches a break that came while fill was finishing with 0. A
    // failure code from fill wins over it.
    if (code != 0 || Interrupted()) {
        os::Close(out);
        return code != 0 ? code : kExitInterrupted;
    }
    // The old archive is closed before the new file takes its place, so arc.file cannot be read
    // after this point, not even by the caller.
    os::Close(arc.file);
    if (const int placed = PlaceArchive(target, out, tempPath); placed != 0) return placed;
    temp.Keep();
    return 0;
}

}  // namespace

int RunDelete(const Options& o) {
    int code = 0;
    std::optional<ArchiveTarget> target = LocateArchive(o.archive, ".zeb", false, code);
    if (!target) return code;
    const std::optional<std::vector<std::string>> patterns = GivenNames(o, kEntryNames, code);
    if (!patterns) return code;
    if (patterns->empty()) {
        Complain(kNoEntryNames);
        return kExitUsage;
    }
    // Held until the function returns, so that the offsets planned below still fit the archive
    // when it is rewritten.
    os::RewriteLock lock;
    if (const int locked = LockArchive(*target, ".zeb", false, lock); locked != 0) return locked;
    OpenedArchive arc;
    if (const int error = OpenArchive(*target, arc); error != 0) return error;
    EntrySelection selection(*patterns, o.excludes);
    Outcome outcome;
    const std::string shownArchive = PrintableHost(target->host);
    CodecMemory memory;
    HostView host;
    if (const int loaded = LoadHostForRewrite(o, arc, memory, host, outcome); loaded != 0)
        return loaded;

    // First the plan, so that a damaged archive is refused before anything is written.
    std::vector<uint32_t> deletedOffsets;
    std::vector<std::string> deleted;
    uint64_t deletedBytes = 0;
    ArchiveWalker walker;
    walker.Start(arc.file, arc.base);
    ArchiveEntry entry;
    for (;;) {
        const WalkStatus status = walker.NextAny(entry);
        if (status == WalkStatus::End) break;
        if (status == WalkStatus::IoError) CheckOrExit(walker.Error());
        if (status == WalkStatus::Damaged) {
            Complain(Format(kArchiveDamagedAtLeft, {shownArchive, walker.Position()}));
            return kExitDamaged;
        }
        if (IsPassedOver(entry.header)) continue;  // dropped, as every rebuild drops it
        // With a host record the entry is shown and can be selected by its host path; without one
        // only its stored path and name count.
        const HostRecord* record = host.FileOf(entry.path, EntryDisplayName(entry.header));
        const std::string name = record != nullptr
                                     ? PrintableHost(record->hostPath)
                                     : Printable(entry.path + EntryDisplayName(entry.header));
        if (selection.Selects(entry.path, EntryDisplayName(entry.header),
                              record != nullptr ? &record->hostPath : nullptr)) {
            // An entry that continues in another volume stays, with a warning, and the other
            // selected entries are still deleted.
            if (entry.header.flags &
                (EntryFlags::kContinuesOnNext | EntryFlags::kContinuesPrevious)) {
                Complain(Format(kSplitEntryKept, {name}));
                outcome.Raise(kExitWarning);
            } else {
                deleted.push_back(name);
                deletedOffsets.push_back(entry.offset);
                deletedBytes += entry.header.uncompressedSize;
            }
        }
    }
    // Counted before the extras are added, since those have no offset in the plan and must not
    // lower the file count. With 3 entries and 2 extras, five names are listed but a count of 10
    // becomes 7.
    const size_t deletedFiles = deleted.size();
    for (const std::string& path : TakeSelectedExtras(host, selection))
        deleted.push_back(PrintableHost(path));
    selection.ReportUnmatched(outcome);
    // Nothing matched that could be deleted, so the archive is not rewritten. The exit code is at
    // least a warning, or the worse code already collected.
    if (deleted.empty()) {
        if (!o.quiet) WriteOut(Format(kNothingDeleted, {shownArchive}));
        return Worse(outcome.Code(), kExitWarning);
    }
    // The file count and byte total of a self-extracting file or a set go on counting what the
    // archive holds.
    ArchiveHeader header = arc.header;
    // When both fields are 0 the header keeps no totals, and they stay 0.
    if (header.fileCount != 0 || header.byteTotal != 0) {
        header.fileCount = static_cast<uint16_t>(header.fileCount - deletedFiles);
        // The subtraction stops at 0 instead of wrapping: a total of 1000 with 1500 bytes deleted
        // gives 0.
        header.byteTotal = static_cast<uint32_t>(
            header.byteTotal - std::min<uint64_t>(header.byteTotal, deletedBytes));
    }
    const int rebuilt = Rebuild(*target, arc, [&](os::File& out) {
        const int written = RewriteCode(RewriteWithout(arc.file, out, arc.base, deletedOffsets,
                                                       header, [] { return Interrupted(); }),
                                        shownArchive);
        // The host entry goes on, without what was deleted.
        if (written == 0 && host.found) AppendHostEntry(out, {}, {}, host, {}, memory, arc.base);
        return written;
    });
    if (rebuilt != 0) {
        if (rebuilt == kExitInterrupted) Complain(kInterruptedArchiveLeft);
        return rebuilt;
    }
    // The names are listed only now, when the new archive is in place, so a failed run never
    // reports a deletion.
    if (!o.quiet) {
        for (const std::string& name : deleted) WriteOut(Format(kDeleteLine, {name}));
        WriteOut(Format(deleted.size() == 1 ? kOneEntryDeleted : kEntriesDeleted,
                        {shownArchive, deleted.size()}));
    }
    return outcome.Code();
}

int RunComment(const Options& o) {
    int code = 0;
    std::optional<ArchiveTarget> target = LocateArchive(o.archive, ".zeb", false, code);
    if (!target) return code;
    OpenedArchive arc;
    if (const int error = OpenArchive(*target, arc); error != 0) return error;
    const std::string shownArchive = PrintableHost(target->host);
    std::optional<ArchiveEntry> entry;  // --entry: the comment of that entry
    if (o.entryName && !(entry = EntryForComment(o, arc, code))) return code;
    // With no source for a new comment and no request to clear it, the stored one is printed. This
    // path takes no lock and writes no file.
    if (o.files.empty() && !o.clearComment && !o.commentFile) {
        std::string stored = arc.comment;
        if (entry) {
            CheckOrExit(
                ReadBytesAt(arc.file, entry->commentOffset, entry->header.commentLength, stored));
        }
        std::string text = CommentToHost(stored);
        // A line end is added only where text lacks one; an empty comment prints nothing at all.
        if (!text.empty() && text.back() != '\n') text += '\n';
        WriteOut(text);
        return kExitOk;
    }
    std::string comment;
    Outcome outcome;
    if (!o.clearComment) {
        // The comment file option goes before a name among the arguments. Taking front() is valid
        // because the branch above has returned if neither was given.
        const std::string source = o.commentFile ? *o.commentFile : o.files.front();
        std::string raw;
        if (source == "-") {
            const std::optional<std::string> text = ReadAllInput(kMaxCommentInput);
            if (!text && Interrupted()) {
                Complain(kInterruptedArchiveLeft);
                return kExitInterrupted;
            }
            if (!text) {
                Complain(kCannotReadCommentStdin);
                return kExitFatal;
            }
            raw = *text;
        } else {
            // A name without a DOS path is reported like a file that does not exist.
            const std::optional<std::string> dos = DosPathOf(source);
            os::File file;
            const int error = dos ? os::Open(file, *dos, os::Access::Read) : os::kFileNotFound;
            if (error != 0) {
                Complain(Format(kCannotOpenCommentFile, {PrintableHost(source), ErrorText(error)}));
                return kExitCannotOpen;
            }
            // The string is sized first to give the read its room, then cut to the count read, or
            // the comment would end in zero bytes.
            raw.assign(kMaxCommentInput, '\0');
            const os::IoResult r =
                os::Read(file, {reinterpret_cast<uint8_t*>(raw.data()), raw.size()});
            CheckOrExit(r.error);
            raw.resize(r.count);
        }
        HostComment converted = CommentFromHost(raw);
        if (converted.replaced) {
            Complain(kCommentReplaced);
            outcome.Raise(kExitWarning);
        }
        comment = std::move(converted.cp437);
        // The limit applies after conversion, to code page 437 bytes: a letter such as é takes two
        // bytes in UTF-8 but one here.
        if (comment.size() > kMaxArchiveComment) {
            Complain(kCommentCut);
            comment.resize(kMaxArchiveComment);
        }
    }
    // Taken only after the new comment has been read, so waiting for standard input does not hold
    // the lock.
    os::RewriteLock lock;
    if (const int locked = LockArchive(*target, ".zeb", false, lock); locked != 0) return locked;
    // The archive may have changed between the first opening and the lock, so its header, size and
    // entry offsets are read afresh.
    os::Close(arc.file);
    if (const int error = OpenArchive(*target, arc); error != 0) return error;
    if (entry && !(entry = EntryForComment(o, arc, code))) return code;  // opened again
    const int rebuilt = Rebuild(*target, arc, [&](os::File& out) {
        if (entry) return WriteWithEntryComment(arc, out, *entry, comment);
        return RewriteCode(RewriteWithComment(arc.file, out, arc.base, comment), shownArchive);
    });
    if (rebuilt == kExitInterrupted) Complain(kInterruptedArchiveLeft);
    if (rebuilt != 0) return rebuilt;
    // An empty comment, whether cleared or read from an empty source, is reported as removed.
    if (!o.quiet)
        WriteOut(Format(comment.empty() ? kCommentRemoved : kCommentSet,
                        {shownArchive,
                         entry ? Format(kTheEntryComment, {PrintableHost(*o.entryName)})
                               : std::string(kTheComment),
                         comment.size()}));
    return outcome.Code();
}

}  // namespace zeb::cli
