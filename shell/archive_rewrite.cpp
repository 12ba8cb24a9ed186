// archive_rewrite.cpp — deleting entries and writing comments through the temporary archive.
#include "shell/archive_rewrite.h"

#include <algorithm>
#include <array>
#include <span>

#include "archive/archive_format.h"
#include "support/fatal_exit.h"
#include "support/temp_archive.h"

namespace zeb {
namespace {

// Copies a range of the archive unchanged; false when the archive ends inside it.
bool CopyRange(os::File& archive, os::File& temp, uint32_t start, uint32_t length) {
    if (length == 0) return true;
    return CopyEntry(archive, temp, start, length) == length;
}

std::string_view Cut(std::string_view comment) {
    return comment.substr(0, std::min<size_t>(comment.size(), kMaxShellComment));
}

}  // namespace

RewriteStatus CopyArchiveWithout(os::File& archive, os::File& temp,
                                 const std::vector<uint32_t>& offsets,
                                 const std::function<bool()>& escPressed) {
    ArchiveWalker walker;
    if (walker.Start(archive) != HeaderStatus::Ok) {
        if (walker.Error() != 0) IoErrorExit(walker.Error());
        return RewriteStatus::Damaged;
    }
    if (!CopyRange(archive, temp, 0, walker.Position())) return RewriteStatus::Damaged;
    ArchiveEntry entry;
    for (;;) {
        const WalkStatus status = walker.NextAny(entry);
        if (status == WalkStatus::End) return RewriteStatus::Done;
        if (status == WalkStatus::IoError) IoErrorExit(walker.Error());
        if (status == WalkStatus::Damaged) return RewriteStatus::Damaged;
        if (IsPassedOver(entry.header)) continue;
        if (std::find(offsets.begin(), offsets.end(), entry.offset) != offsets.end()) continue;
        if (!CopyRange(archive, temp, entry.offset, entry.header.entryLength))
            return RewriteStatus::Damaged;
        if (escPressed && escPressed()) return RewriteStatus::Broken;
    }
}

RewriteStatus CopyWithArchiveComment(os::File& archive, os::File& temp, std::string_view comment) {
    ArchiveWalker walker;
    if (walker.Start(archive) != HeaderStatus::Ok) {
        if (walker.Error() != 0) IoErrorExit(walker.Error());
        return RewriteStatus::Damaged;
    }
    if (!HasArchiveSignature(walker.Header())) return RewriteStatus::Damaged;
    const std::string_view text = Cut(comment);
    ArchiveHeader header = walker.Header();
    header.commentLength = static_cast<uint16_t>(text.size());
    const ArchiveHeaderBytes bytes = EncodeArchiveHeader(header);
    WriteOrExit(temp, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(temp, text);
    const uint32_t firstEntry = walker.Position();
    if (!CopyRange(archive, temp, firstEntry, walker.FileSize() - firstEntry))
        return RewriteStatus::Damaged;
    return RewriteStatus::Done;
}

RewriteStatus CopyWithEntryComment(os::File& archive, os::File& temp, uint32_t entryOffset,
                                   std::string_view comment) {
    uint32_t size = 0;
    CheckOrExit(os::Size(archive, size));
    ArchiveEntry entry;
    int error = 0;
    const WalkStatus status = ReadEntryAt(archive, entryOffset, size, entry, error);
    if (status == WalkStatus::IoError) IoErrorExit(error);
    if (status != WalkStatus::Entry || entryOffset < kArchiveHeaderSize)
        return RewriteStatus::Damaged;
    const std::string_view text = Cut(comment);
    if (!CopyRange(archive, temp, 0, entryOffset)) return RewriteStatus::Damaged;
    EntryHeader header = entry.header;
    header.entryLength =
        header.entryLength - header.commentLength + static_cast<uint32_t>(text.size());
    header.commentLength = static_cast<uint16_t>(text.size());
    const EntryHeaderBytes bytes = EncodeEntryHeader(header);
    WriteOrExit(temp, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(temp, entry.path);
    WriteOrExit(temp, text);
    if (!CopyRange(archive, temp, entry.dataOffset, size - entry.dataOffset))
        return RewriteStatus::Damaged;
    return RewriteStatus::Done;
}

int ReadWholeFile(std::string_view path, std::string& bytes, uint32_t limit) {
    bytes.clear();
    os::File file;
    if (const int error = os::Open(file, path, os::Access::Read); error != 0) return error;
    uint32_t size = 0;
    if (const int error = os::Size(file, size); error != 0) return error;
    bytes.resize(std::min(size, limit));
    const os::IoResult r =
        os::Read(file, std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    bytes.resize(r.count);
    os::Close(file);
    return r.error;
}

}  // namespace zeb
