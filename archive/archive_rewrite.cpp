// archive_rewrite.cpp — entries left out, the archive comment or an entry comment replaced.
#include "archive/archive_rewrite.h"

#include <algorithm>
#include <span>
#include <string>

namespace zeb {
namespace {

// Builds a changed copy of an archive in an output file: headers are encoded anew where something
// changes, and the remaining bytes are copied as ranges. AppendBytes moves the bytes, and
// CopyRange turns its short count into Damaged for the three rewrites. Ranges go to the output's
// end while headers and texts go to its current position, so the pieces must be written in their
// final order. The first failure ends a rewrite and leaves the output as far as it got.
constexpr uint32_t kCopyChunk = 32768;

RewriteResult Faulted(IoFault fault) { return {RewriteStatus::Damaged, fault}; }
RewriteResult Status(RewriteStatus status) { return {status, {}}; }

// Copies a range of the archive unchanged; Damaged when the archive ends inside it.
RewriteResult CopyRange(os::File& archive, os::File& output, uint32_t start, uint32_t length) {
    // An empty range is Done without touching either file, for instance when no byte follows the
    // archive comment.
    if (length == 0) return {};
    uint32_t copied = 0;
    if (const IoFault fault = AppendBytes(archive, output, start, length, copied))
        return Faulted(fault);
    // AppendBytes reports an early end of the archive as a small count without a fault, so the
    // comparison is what turns it into damage.
    return Status(copied == length ? RewriteStatus::Done : RewriteStatus::Damaged);
}

IoFault WriteText(os::File& output, std::string_view text) {
    return WriteAll(output, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

IoFault WriteHeader(os::File& output, ArchiveHeader header, std::string_view comment) {
    // header is a copy, so the caller's stays as it was. The length comes from the text that
    // follows, whatever the header held; it has 16 bits, so the text must not exceed 65535 bytes.
    header.commentLength = static_cast<uint16_t>(comment.size());
    const ArchiveHeaderBytes bytes = EncodeArchiveHeader(header);
    if (const IoFault fault = WriteAll(output, bytes)) return fault;
    return WriteText(output, comment);
}

// Starts the walk; a header that cannot be read is damage, or a fault.
std::optional<RewriteResult> StartWalk(ArchiveWalker& walker, os::File& archive, uint32_t base) {
    // No value means that the walk may go on. A nonzero Error() separates a failed read from a
    // header that was read but not accepted.
    if (walker.Start(archive, base) == HeaderStatus::Ok) return std::nullopt;
    if (walker.Error() != 0) return Faulted(IoFault::Io(walker.Error()));
    return Status(RewriteStatus::Damaged);
}

}  // namespace

IoFault AppendBytes(os::File& archive, os::File& output, uint32_t start, uint32_t length,
                    uint32_t& copied) {
    // Cleared first, so that the count is defined even when a seek fails before the loop.
    copied = 0;
    uint32_t outputSize = 0;
    if (const int error = os::Size(output, outputSize); error != 0) return IoFault::Io(error);
    if (const int error = os::Seek(output, outputSize); error != 0) return IoFault::Io(error);
    if (const int error = os::Seek(archive, start); error != 0) return IoFault::Io(error);
    // Large enough for the largest chunk: a range of 70000 bytes goes in chunks of 32768, 32768
    // and 4464.
    std::vector<uint8_t> buffer(std::min(length, kCopyChunk));
    while (copied < length) {
        const uint32_t chunk = std::min(length - copied, kCopyChunk);
        const os::IoResult r = os::Read(archive, std::span<uint8_t>(buffer.data(), chunk));
        if (r.error != 0) return IoFault::Io(r.error);
        if (r.count == 0) break;  // the archive ended inside the range
        if (const IoFault fault =
                WriteAll(output, std::span<const uint8_t>(buffer.data(), r.count)))
            return fault;
        copied += r.count;
    }
    return {};
}

RewriteResult RewriteWithout(os::File& archive, os::File& output, uint32_t base,
                             const std::vector<uint32_t>& offsets,
                             const std::optional<ArchiveHeader>& header,
                             const std::function<bool()>& stop) {
    ArchiveWalker walker;
    if (const std::optional<RewriteResult> failed = StartWalk(walker, archive, base))
        return *failed;
    if (header) {
        std::string comment;
        // The text comes from the old header's length, and WriteHeader derives the written length
        // from it, so commentLength in the given header has no effect.
        if (const int error = ReadBytesAt(archive, walker.CommentOffset(),
                                          walker.Header().commentLength, comment);
            error != 0)
            return Faulted(IoFault::Io(error));
        if (const IoFault fault = WriteHeader(output, *header, comment)) return Faulted(fault);
    } else if (const RewriteResult r = CopyRange(archive, output, base, walker.Position() - base);
               r.status != RewriteStatus::Done) {
        return r;
    }
    ArchiveEntry entry;
    for (;;) {
        const WalkStatus status = walker.NextAny(entry);
        if (status == WalkStatus::End) return {};
        if (status == WalkStatus::IoError) return Faulted(IoFault::Io(walker.Error()));
        if (status == WalkStatus::Damaged) return Status(RewriteStatus::Damaged);
        if (IsPassedOver(entry.header)) continue;
        // The offsets count from the start of the file, stub included, and need no order. One that
        // matches no entry leaves nothing out.
        if (std::find(offsets.begin(), offsets.end(), entry.offset) != offsets.end()) continue;
        if (const RewriteResult r =
                CopyRange(archive, output, entry.offset, entry.header.entryLength);
            r.status != RewriteStatus::Done)
            return r;
        // Also asked after the last copied entry, so a stop there gives Broken although every
        // wanted entry is in the output.
        if (stop && stop()) return Status(RewriteStatus::Broken);
    }
}

RewriteResult RewriteWithComment(os::File& archive, os::File& output, uint32_t base,
                                 std::string_view comment) {
    ArchiveWalker walker;
    if (const std::optional<RewriteResult> failed = StartWalk(walker, archive, base))
        return *failed;
    if (!HasArchiveSignature(walker.Header())) return Status(RewriteStatus::Damaged);
    if (const IoFault fault = WriteHeader(output, walker.Header(), comment)) return Faulted(fault);
    const uint32_t firstEntry = walker.Position();
    // The rest is copied without a walk, so entries passed over are kept here, unlike in
    // RewriteWithout.
    return CopyRange(archive, output, firstEntry, walker.FileSize() - firstEntry);
}

RewriteResult RewriteWithEntryComment(os::File& archive, os::File& output, uint32_t entryOffset,
                                      std::string_view comment) {
    uint32_t size = 0;
    if (const int error = os::Size(archive, size); error != 0) return Faulted(IoFault::Io(error));
    ArchiveEntry entry;
    int error = 0;
    const WalkStatus status = ReadEntryAt(archive, entryOffset, size, entry, error);
    if (status == WalkStatus::IoError) return Faulted(IoFault::Io(error));
    // End counts as damage too, since the caller named an entry. The offset test keeps the archive
    // header from being taken for one.
    if (status != WalkStatus::Entry || entryOffset < kArchiveHeaderSize)
        return Status(RewriteStatus::Damaged);
    if (const RewriteResult r = CopyRange(archive, output, 0, entryOffset);
        r.status != RewriteStatus::Done)
        return r;
    EntryHeader header = entry.header;
    header.entryLength =
        header.entryLength - header.commentLength + static_cast<uint32_t>(comment.size());
    header.commentLength = static_cast<uint16_t>(comment.size());
    const EntryHeaderBytes bytes = EncodeEntryHeader(header);
    if (const IoFault fault = WriteAll(output, bytes)) return Faulted(fault);
    if (const IoFault fault = WriteText(output, entry.path)) return Faulted(fault);
    if (const IoFault fault = WriteText(output, comment)) return Faulted(fault);
    // Starting at dataOffset skips the old comment; the range takes this entry's data and
    // everything behind it.
    return CopyRange(archive, output, entry.dataOffset, size - entry.dataOffset);
}

}  // namespace zeb
