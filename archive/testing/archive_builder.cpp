// archive_builder.cpp — hand-built archives for tests.
#include "archive/testing/archive_builder.h"

#include <algorithm>
#include <span>

#include "codec/codec_memory.h"
#include "codec/stream_format.h"
#include "os/dos.h"

namespace zeb::testing {

// Builds archive bytes in memory from entries described field by field. StoredEntry cuts a file's
// bytes into chunks, wraps each with StoredBlock and fills in the size, time and check value.
// BuildArchive then writes the archive header and comment and lets AppendEntry add each entry.
// Only the lengths are worked out while writing, so a test can change flags, sizes or the check
// value of a RawEntry in between and find them unchanged in the archive.
Bytes StoredBlock(const Bytes& bytes) {
    Bytes out(kBlockHeaderSize);
    // The length goes into a 16-bit field, so larger data has to be cut first, as StoredEntry
    // does.
    EncodeBlockHeader({kStoredBlock, static_cast<uint16_t>(bytes.size())},
                      std::span<uint8_t, kBlockHeaderSize>(out.data(), kBlockHeaderSize));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// XORs each byte into one of four places by its index modulo 4. The bytes 1, 2, 3, 4, 5 give 4, 2,
// 3, 4, since 1 ^ 5 is 4; no bytes give four zeros.
CheckValue CheckValueOf(const Bytes& bytes) {
    CheckValue value{};
    for (size_t i = 0; i < bytes.size(); ++i) value[i % 4] ^= bytes[i];
    return value;
}

RawEntry StoredEntry(std::string_view name, std::string_view extension, std::string_view path,
                     const Bytes& bytes) {
    RawEntry entry;
    entry.name = name;
    entry.extension = extension;
    entry.path = path;
    // The last block may be shorter: kChunkSize + 1 bytes make two blocks, the second holding one
    // byte. An empty file makes no block at all.
    for (size_t at = 0; at < bytes.size(); at += kChunkSize) {
        const size_t n = std::min<size_t>(kChunkSize, bytes.size() - at);
        const Bytes block = StoredBlock(Bytes(bytes.begin() + static_cast<ptrdiff_t>(at),
                                              bytes.begin() + static_cast<ptrdiff_t>(at + n)));
        entry.data.insert(entry.data.end(), block.begin(), block.end());
    }
    entry.uncompressedSize = static_cast<uint32_t>(bytes.size());
    // A fixed time keeps the built bytes the same from run to run.
    entry.timeStamp = os::PackDosTime({2001, 2, 3, 4, 5, 6});
    entry.checkValue = CheckValueOf(bytes);
    return entry;
}

namespace {

void AppendEntry(Bytes& out, const RawEntry& e) {
    EntryHeader h;
    // Names are copied raw (up to 8 and 3 bytes), so hostile names survive unchanged.
    std::copy_n(e.name.begin(), std::min<size_t>(8, e.name.size()), h.name.begin());
    std::copy_n(e.extension.begin(), std::min<size_t>(3, e.extension.size()), h.extension.begin());
    h.pathLength = static_cast<uint8_t>(e.path.size());
    h.commentLength = static_cast<uint16_t>(e.comment.size());
    // Counts the header as well as all that follows it, so an entry's start plus this length is
    // the start of the next. A 4-byte path and 20 bytes of data give kEntryHeaderSize + 24.
    h.entryLength =
        static_cast<uint32_t>(kEntryHeaderSize + e.path.size() + e.comment.size() + e.data.size());
    h.uncompressedSize = e.uncompressedSize;
    h.timeStamp = e.timeStamp;
    h.attributes = e.attributes;
    h.flags = e.flags;
    h.reserved = e.reserved;
    h.checkValue = e.checkValue;
    const EntryHeaderBytes header = EncodeEntryHeader(h);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), e.path.begin(), e.path.end());
    out.insert(out.end(), e.comment.begin(), e.comment.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
}

}  // namespace

Bytes EntryBytes(const RawEntry& entry) {
    Bytes out;
    AppendEntry(out, entry);
    return out;
}

Bytes BuildArchive(const std::vector<RawEntry>& entries, std::string_view comment,
                   uint16_t fileCount, uint32_t byteTotal, uint8_t version) {
    ArchiveHeader header;
    header.version = version;
    // Written as given and not counted from entries, so a volume can announce more files than it
    // holds.
    header.fileCount = fileCount;
    header.byteTotal = byteTotal;
    header.commentLength = static_cast<uint16_t>(comment.size());
    const ArchiveHeaderBytes head = EncodeArchiveHeader(header);
    Bytes out;
    out.reserve(head.size() + comment.size());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), comment.begin(), comment.end());
    for (const RawEntry& e : entries) AppendEntry(out, e);
    return out;
}

}  // namespace zeb::testing
