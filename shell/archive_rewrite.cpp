// archive_rewrite.cpp — deleting entries and writing comments through the temporary archive:
// the archive layer's rewrites, the shell's comment limit, and a fault as the fatal exit.
#include "shell/archive_rewrite.h"

#include <algorithm>
#include <array>
#include <span>

#include "support/fatal_exit.h"

namespace zeb {
namespace {

// Runs the archive layer's rewrites from an open archive into an open temporary file and returns
// their status. Comments are first cut to kMaxShellComment bytes, and the fault of a result goes
// to ExitOnFault before the status is handed back, so callers deal only with the remaining
// outcomes. Reading a whole file differs: it returns its error code.
std::string_view Cut(std::string_view comment) {
    return comment.substr(0, std::min<size_t>(comment.size(), kMaxShellComment));
}

RewriteStatus StatusOrExit(const RewriteResult& result) {
    ExitOnFault(result.fault);
    return result.status;
}

}  // namespace

RewriteStatus CopyArchiveWithout(os::File& archive, os::File& temp,
                                 const std::vector<uint32_t>& offsets,
                                 const std::function<bool()>& escPressed) {
    return StatusOrExit(RewriteWithout(archive, temp, 0, offsets, std::nullopt, escPressed));
}

RewriteStatus CopyWithArchiveComment(os::File& archive, os::File& temp, std::string_view comment) {
    return StatusOrExit(RewriteWithComment(archive, temp, 0, Cut(comment)));
}

RewriteStatus CopyWithEntryComment(os::File& archive, os::File& temp, uint32_t entryOffset,
                                   std::string_view comment) {
    return StatusOrExit(RewriteWithEntryComment(archive, temp, entryOffset, Cut(comment)));
}

// Returns 0 or the error code, and at most limit bytes: with a limit of 1000, a file of 1500 bytes
// gives its first 1000. Old contents of bytes are dropped even when the open fails.
int ReadWholeFile(std::string_view path, std::string& bytes, uint32_t limit) {
    bytes.clear();
    os::File file;
    if (const int error = os::Open(file, path, os::Access::Read); error != 0) return error;
    uint32_t size = 0;
    if (const int error = os::Size(file, size); error != 0) return error;
    bytes.resize(std::min(size, limit));
    const os::IoResult r =
        os::Read(file, std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    // After a short or failed read, this drops the zero bytes that resize had put in.
    bytes.resize(r.count);
    os::Close(file);
    return r.error;
}

}  // namespace zeb
