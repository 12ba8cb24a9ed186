// temp_archive.cpp — entry copy and temporary archive copy.
#include "support/temp_archive.h"

#include <algorithm>
#include <array>
#include <span>

#include "os/drives.h"
#include "os/rewrite.h"
#include "support/exchange_files.h"
#include "support/fatal_exit.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Builds up a temporary archive and puts it in place of the real one. CopyEntry appends a byte
// range of the old archive to the temporary file; CopyTempArchive later copies the finished file
// back. Both loops share one static buffer, so they must not run at the same time. The copy-back
// works on a new file in the archive's own directory, and the rename is the single step that
// changes what the archive name refers to.
constexpr std::string_view kCopyingText = "Kopiere Tempor\x84r-Archiv";

// Static, so 32768 bytes stay off the stack. Nothing in it survives from one copy to the next.
std::array<uint8_t, kCopyChunk>& CopyBuffer() {
    static std::array<uint8_t, kCopyChunk> buffer;
    return buffer;
}

// "C:\WORK" gets a backslash; "C:\", "C:" and an empty directory do not, so "C:" stays relative to
// the drive's current directory.
std::string JoinDirectory(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
    path += name;
    return path;
}

}  // namespace

uint32_t CopyEntry(os::File& archive, os::File& temp, uint32_t entryStart, uint32_t entryLength) {
    uint32_t tempSize = 0;
    CheckOrExit(os::Size(temp, tempSize));
    CheckOrExit(os::Seek(temp, tempSize));
    CheckOrExit(os::Seek(archive, entryStart));
    auto& buffer = CopyBuffer();
    uint32_t copied = 0;
    while (copied < entryLength) {
        // copied is below entryLength here, so the subtraction cannot wrap. A length of 32769
        // takes a chunk of 32768 and then one of 1.
        const uint32_t chunk = std::min(entryLength - copied, kCopyChunk);
        const os::IoResult r = os::Read(archive, std::span<uint8_t>(buffer.data(), chunk));
        CheckOrExit(r.error);
        if (r.count == 0) break;  // the archive ended inside the entry
        const os::IoResult w = os::Write(temp, std::span<const uint8_t>(buffer.data(), r.count));
        CheckOrExit(w.error);
        if (w.count != r.count) DiskFullExit();
        copied += r.count;
    }
    return copied;
}

std::string NotEnoughSpaceText(std::string_view workDirectory, int archiveDrive) {
    // Drive 1 is A and 3 is C; a number outside 1 to 26 shows as a question mark.
    const char letter =
        archiveDrive >= 1 && archiveDrive <= 26 ? static_cast<char>('A' + archiveDrive - 1) : '?';
    return "Nicht genug Speicher zum kopieren von " + std::string(workDirectory) +
           " TMPAZEB.&&& nach " + std::string(1, letter) + ":";
}

TempCopyResult CopyTempArchive(os::File& archive, std::string_view archivePath, int archiveDrive,
                               std::string_view workDirectory) {
    const std::string tempPath = JoinDirectory(workDirectory, kTempArchiveName);
    os::File temp;
    CheckOrExit(os::Open(temp, tempPath, os::Access::ReadWrite));
    InfoWindow(kCopyingText);

    const int32_t freeBytes = os::FreeBytes(archiveDrive);
    uint32_t tempSize = 0;
    CheckOrExit(os::Size(temp, tempSize));
    // Old and new archive exist side by side until the rename, so the space of the old one is not
    // counted. With 7168 bytes free, 7168 is refused and 7167 accepted. The 64-bit cast keeps the
    // comparison signed.
    if (static_cast<int64_t>(tempSize) >= freeBytes) {
        os::Close(temp);
        if (archive.IsOpen()) os::Close(archive);
        MessageWindow(NotEnoughSpaceText(workDirectory, archiveDrive));
        return TempCopyResult::NotEnoughSpace;
    }

    if (archive.IsOpen()) CheckOrExit(os::Close(archive));
    // DOS creates no file over a read-only one: the archive stays as it is.
    {
        // Opened just to learn whether writing is allowed: a rename needs rights on the directory,
        // not on the file it replaces.
        os::File writable;
        CheckOrExit(os::Open(writable, archivePath, os::Access::ReadWrite));
        os::Close(writable);
    }
    const std::string directory = os::SplitPath(archivePath).directory;
    os::RemoveStaleBeside(directory);
    {
        os::File fresh;
        std::string newPath;
        CheckOrExit(os::CreateBeside(fresh, directory, newPath));
        // Until the rename the old archive is the valid one: a fatal exit drops the new file,
        // and the temporary archive stays.
        ScopedOutputFile output{fresh, newPath};
        auto& buffer = CopyBuffer();
        for (;;) {
            const os::IoResult r = os::Read(temp, std::span<uint8_t>(buffer.data(), buffer.size()));
            CheckOrExit(r.error);
            if (r.count == 0) break;
            const os::IoResult w =
                os::Write(fresh, std::span<const uint8_t>(buffer.data(), r.count));
            CheckOrExit(w.error);
            if (w.count != r.count) DiskFullExit();
        }
        // Must run before the rename, while archivePath still names the old file.
        CheckOrExit(os::TakeOverIdentity(archivePath, fresh));
        CheckOrExit(os::Flush(fresh));
        // Flush and close are checked before the rename, so a late write error still leaves the
        // old archive in place.
        CheckOrExit(os::Close(fresh));
        CheckOrExit(os::Rename(newPath, archivePath));
    }
    os::Close(temp);
    // Erased last: an exit at an earlier step leaves the temporary archive to copy again.
    os::Erase(tempPath);
    return TempCopyResult::Replaced;
}

}  // namespace zeb
