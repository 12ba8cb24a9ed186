// cli_entry_comment.cpp — one entry's comment.
#include "cli/cli_entry_comment.h"

#include <vector>

#include "archive/archive_format.h"
#include "archive/program_memory.h"
#include "cli/cli_exit.h"
#include "cli/cli_host.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "cli/host_files.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/temp_archive.h"

namespace zeb::cli {

// Finds the single entry a name selects and writes the archive again with another comment on it.
// The search walks the whole archive even after a match, because a second match makes the name
// ambiguous. Its result carries the offsets the writer copies by, so both must work on the same
// opened archive.
std::optional<ArchiveEntry> EntryForComment(const Options& options, OpenedArchive& archive,
                                            int& code) {
    // Collects what loading the host view raises and is then dropped, so trouble there does not
    // change the exit code.
    Outcome quiet;
    HostView host;
    CodecMemory memory;
    // With the dos option, or when the codec memory cannot be set up, no host view is loaded.
    if (!options.dos &&
        CodecMemorySetup(memory, Method::Normal, false, ProgramMemory()) == SetupResult::Ready)
        host = LoadHostView(archive, memory, false, quiet);
    EntrySelection selection({*options.entryName});
    std::vector<ArchiveEntry> found;
    ArchiveWalker walker;
    walker.Start(archive.file, archive.base);
    ArchiveEntry entry;
    for (;;) {
        const WalkStatus status = walker.Next(entry);
        if (status == WalkStatus::End) break;
        if (status == WalkStatus::IoError) CheckOrExit(walker.Error());
        if (status == WalkStatus::Damaged) {
            Complain(Format(kDamagedAtLeft, {walker.Position()}));
            code = kExitDamaged;
            return std::nullopt;
        }
        const HostRecord* record = host.FileOf(entry.path, EntryDisplayName(entry.header));
        if (selection.Selects(entry.path, EntryDisplayName(entry.header),
                              record != nullptr ? &record->hostPath : nullptr))
            found.push_back(entry);
    }
    const std::string shown = PrintableHost(*options.entryName);
    // No match ends as a warning, several as a usage error.
    if (found.size() != 1) {
        Complain(found.empty() ? Format(kNoEntryMatches, {shown})
                               : Format(kNamesSeveral, {shown, found.size()}));
        code = found.empty() ? kExitWarning : kExitUsage;
        return std::nullopt;
    }
    if ((found[0].header.flags & (EntryFlags::kContinuesOnNext | EntryFlags::kContinuesPrevious)) !=
        0) {
        Complain(Format(kSplitCommentStays, {shown}));
        code = kExitUsage;
        return std::nullopt;
    }
    return found[0];
}

int WriteWithEntryComment(OpenedArchive& archive, os::File& out, const ArchiveEntry& entry,
                          std::string_view comment) {
    // Copies what lies before the entry: with base 1000 and the entry at 1400, that is 400 bytes.
    if (entry.offset > archive.base)
        CopyEntry(archive.file, out, archive.base, entry.offset - archive.base);
    EntryHeader header = entry.header;
    // The length field has 16 bits, so the caller must have cut the comment to fit.
    header.commentLength = static_cast<uint16_t>(comment.size());
    // A comment growing from 10 to 25 bytes makes the entry 15 bytes longer, and all that follows
    // moves by 15.
    header.entryLength =
        kEntryHeaderSize + header.pathLength + header.commentLength + entry.dataLength;
    const EntryHeaderBytes bytes = EncodeEntryHeader(header);
    WriteOrExit(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(out, entry.path);
    WriteOrExit(out, comment);
    // Starts at the data, which leaves out the old header, path and comment just replaced.
    CopyEntry(archive.file, out, entry.dataOffset, entry.End() - entry.dataOffset);
    if (archive.size > entry.End())
        CopyEntry(archive.file, out, entry.End(), archive.size - entry.End());
    // An interrupted copy may be incomplete; the code returned makes Rebuild give up the new file.
    return Interrupted() ? kExitInterrupted : 0;
}

}  // namespace zeb::cli
