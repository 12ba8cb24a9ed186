// input_checks.cpp — the walker and request-file checks of the fuzz targets and their replay.
#include "engine/testing/input_checks.h"

#include <array>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/files.h"

namespace zeb::testing {
namespace {

// Puts arbitrary bytes into a scratch file, reads them back through the archive walker or the
// request-file reader and compares the answers with the bytes in memory. CheckArchiveWalk runs
// CheckWalkAt from two bases, with and without passed-over entries, and then tries single reads.
// CheckRequestFile reads the header and then the list from the same open file, so the order of its
// reads matters. Refusing bad input is no fault as long as the refusal is consistent. Each check
// returns the first fault as text, or an empty string.
std::string WriteScratch(std::span<const uint8_t> bytes, std::string_view path) {
    os::File file;
    if (os::Create(file, path) != 0) return "scratch file cannot be created";
    const os::IoResult r = os::Write(file, bytes);
    if (r.error != 0 || r.count != bytes.size()) return "scratch file cannot be written";
    if (os::Close(file) != 0) return "scratch file cannot be closed";
    return {};
}

std::string Fault(std::string_view what, uint32_t offset) {
    return std::string(what) + " at offset " + std::to_string(offset);
}

// Keeps its own position beside the walker's and compares the two at each step. With passedOverToo
// it uses NextAny, and entries must follow one another without a gap; otherwise it uses Next,
// which may skip ahead but must not return a passed-over entry.
std::string CheckWalkAt(os::File& file, std::span<const uint8_t> bytes, uint32_t base,
                        bool passedOverToo) {
    const auto fileSize = static_cast<uint32_t>(bytes.size());
    ArchiveWalker walker;
    const HeaderStatus header = walker.Start(file, base);
    if (header == HeaderStatus::IoError) return Fault("read error on the header", base);
    ArchiveEntry entry;
    if (header != HeaderStatus::Ok) {
        // Refusal is right only when the header or its comment runs past the end of the file. If
        // the header itself is cut off, the sum is too large whatever the comment length says. 64
        // bits keep it from wrapping.
        if (uint64_t{base} + kArchiveHeaderSize + walker.Header().commentLength <= fileSize)
            return Fault("a whole header was refused", base);
        if (walker.Next(entry) != WalkStatus::Damaged)
            return "a refused header lets the walk go on";
        return {};
    }
    if (walker.FileSize() != fileSize) return "file size differs";
    if (walker.CommentOffset() != base + kArchiveHeaderSize) return "comment offset is wrong";
    // From here on, position is where the next entry may start at the earliest.
    uint32_t position = walker.CommentOffset() + walker.Header().commentLength;
    if (walker.Position() != position || position > fileSize)
        return Fault("first entry outside the file", position);
    std::string comment;
    if (ReadBytesAt(file, walker.CommentOffset(), walker.Header().commentLength, comment) != 0)
        return "the archive comment cannot be read";

    // More steps than entry headers fit into the file mean that the walk is not moving on.
    const uint32_t bound = fileSize / kEntryHeaderSize + 2;
    for (uint32_t steps = 0;; ++steps) {
        if (steps > bound) return "the walk does not end";
        const WalkStatus status = passedOverToo ? walker.NextAny(entry) : walker.Next(entry);
        if (status == WalkStatus::IoError) return Fault("read error", walker.Position());
        if (status == WalkStatus::End || status == WalkStatus::Damaged) {
            // End belongs to the exact end of the file and Damaged to any place before it, so the
            // two cannot stand in for each other.
            if (status == WalkStatus::End && walker.Position() != fileSize)
                return Fault("end before the end of the file", walker.Position());
            if (status == WalkStatus::Damaged && walker.Position() >= fileSize)
                return Fault("damage reported at the end of the file", walker.Position());
            ArchiveEntry again;
            // A second call must repeat the same status; callers may then ask again without being
            // given an entry behind the damage.
            if ((passedOverToo ? walker.NextAny(again) : walker.Next(again)) != status)
                return "a stopped walk goes on";
            return {};
        }
        // An entry: it starts where the walk stood (or later, past entries passed over), lies
        // inside the file, and its parts add up.
        if (entry.offset < position || (passedOverToo && entry.offset != position))
            return Fault("entry not where the walk stood", entry.offset);
        if (!passedOverToo && IsPassedOver(entry.header))
            return Fault("a passed-over entry was returned", entry.offset);
        const EntryHeader& h = entry.header;
        if (h.entryLength < kEntryHeaderSize)
            return Fault("entry shorter than its header", entry.offset);
        // Added in 64 bits: at offset 0x40 a length of 0xFFFFFFF0 would wrap to 0x30 in 32 bits
        // and seem to fit. This and the check before it must come ahead of the decoding below,
        // which reads a whole header straight from bytes.
        if (uint64_t{entry.offset} + h.entryLength > fileSize)
            return Fault("entry past the end", entry.offset);
        if (h.pathLength > kMaxStoredPath || entry.path.size() != h.pathLength)
            return Fault("stored path too long or cut", entry.offset);
        // The parts lie in the order header, path, comment, data. With a path of 10 bytes and a
        // comment of 5, the comment starts 10 bytes after the header and the data 5 bytes later,
        // and the data must end where the entry does.
        if (entry.commentOffset != entry.offset + kEntryHeaderSize + h.pathLength ||
            entry.dataOffset != entry.commentOffset + h.commentLength ||
            uint64_t{entry.dataOffset} + entry.dataLength != entry.End())
            return Fault("entry parts do not add up", entry.offset);
        // Decodes the header again from memory, so a walker that read from the wrong place in the
        // file is found out.
        const std::optional<EntryHeader> decoded =
            DecodeEntryHeader(std::span<const uint8_t, kEntryHeaderSize>(
                bytes.data() + entry.offset, kEntryHeaderSize));
        if (!decoded || !(*decoded == h))
            return Fault("header differs from the file", entry.offset);
        if (entry.path !=
            std::string(bytes.begin() + entry.offset + kEntryHeaderSize,
                        bytes.begin() + entry.offset + kEntryHeaderSize + h.pathLength))
            return Fault("stored path differs from the file", entry.offset);
        // Reads from the file between two steps of the walk, so the next step also shows that the
        // walker does not rely on the file position being left alone.
        if (ReadBytesAt(file, entry.commentOffset, h.commentLength, comment) != 0)
            return Fault("entry comment cannot be read", entry.offset);
        if (walker.Position() != entry.End())
            return Fault("walk does not move to the end", entry.offset);
        position = entry.End();
    }
}

}  // namespace

std::string CheckArchiveWalk(std::span<const uint8_t> bytes, std::string_view scratchPath) {
    if (std::string fault = WriteScratch(bytes, scratchPath); !fault.empty()) return fault;
    os::File file;
    if (os::Open(file, scratchPath, os::Access::Read) != 0) return "scratch file cannot be opened";
    // The first byte of the input also serves as a second base, from 0 to 255, so the input itself
    // chooses where the walk starts: a first byte of 0x20 gives base 32. The base may lie past the
    // end of a short file.
    const uint32_t bases[] = {0, bytes.empty() ? 0u : bytes[0]};
    for (const uint32_t base : bases) {
        for (const bool all : {true, false}) {
            if (std::string fault = CheckWalkAt(file, bytes, base, all); !fault.empty())
                return fault + (all ? " (all entries, base " : " (entries not passed over, base ") +
                       std::to_string(base) + ")";
        }
    }
    // Single reads at every offset near the start, as the commands read an entry by offset.
    ArchiveEntry entry;
    const auto fileSize = static_cast<uint32_t>(bytes.size());
    for (uint32_t offset = 0; offset < fileSize && offset < 64; ++offset) {
        int error = 0;
        // A refusal is fine at any offset; an accepted entry must end inside the file and be at
        // least one header long.
        if (ReadEntryAt(file, offset, fileSize, entry, error) == WalkStatus::Entry &&
            (entry.End() > fileSize || entry.End() < offset + kEntryHeaderSize))
            return Fault("single read accepts an entry outside the file", offset);
    }
    // None of these offsets leaves room for an entry header. The last one is so near the 32-bit
    // limit that adding a length to it can wrap. For an empty file fileSize - 1 is itself
    // 0xFFFFFFFF, which must be refused too.
    for (const uint32_t offset : {fileSize - 1, fileSize, fileSize + 1, 0xFFFFFFFFu - 10}) {
        int error = 0;
        if (ReadEntryAt(file, offset, fileSize, entry, error) == WalkStatus::Entry)
            return Fault("single read accepts an entry past the end", offset);
    }
    return {};
}

std::string CheckRequestFile(std::span<const uint8_t> bytes, std::string_view scratchPath) {
    if (std::string fault = WriteScratch(bytes, scratchPath); !fault.empty()) return fault;
    os::File file;
    if (os::Open(file, scratchPath, os::Access::Read) != 0) return "scratch file cannot be opened";
    // Whole records only; the division drops an incomplete one at the end.
    const size_t records = bytes.size() / os::kRecordSize;
    RequestHeader header;
    const int error = ReadRequestHeader(file, header);
    // The header takes eight records, so with fewer the reader must report the read error and not
    // return a half-filled header.
    if (records < 8) {
        if (error != os::kDiskReadError) return "a short request file was read without its error";
        return {};
    }
    if (error != 0) return "a whole header was refused";
    for (const std::string* text : {&header.command, &header.archivePath, &header.targetDirectory,
                                    &header.password, &header.commentFile, &header.fileMask})
        if (text->size() > kMaxRecordText) return "a text longer than 79 characters";
    if (header.password.size() > kMaxPassword) return "a password longer than 12 characters";
    // Compares parsed values, not bytes: the file may hold spellings the writer would not produce,
    // but what was understood must stay the same after writing and parsing. The two checks below
    // do this for single records.
    if (ParseHeaderRecords(HeaderRecords(header)) != header)
        return "the header does not survive writing it back";
    if (ParseNumbersRecord(FormatNumbersRecord(header.numbers)) != header.numbers)
        return "the numbers do not survive writing them back";
    if (ParseOptionsRecord(FormatOptionsRecord(header.options)) != header.options)
        return "the options do not survive writing them back";

    // The list is read from where ReadRequestHeader left the file, right after record 8, so
    // nothing may move the file position in between.
    size_t listed = 0;
    std::string text;
    for (;;) {
        const int e = ReadTextRecord(file, text);
        // The read error is how the list ends, also when an incomplete record is left over.
        if (e == os::kDiskReadError) break;
        if (e != 0) return "read error in the list";
        if (text.size() > kMaxRecordText) return "a list text longer than 79 characters";
        if (++listed > records) return "the list does not end";
        // Every field a reader might take from a list record.
        for (size_t column = 0; column <= text.size() + 1; column += 3)
            (void)FieldValue(text, column, 9);
    }
    // A file of 11 whole records must give 3 list records.
    if (listed != records - 8) return "list records lost or invented";
    return {};
}

}  // namespace zeb::testing
