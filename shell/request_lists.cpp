// request_lists.cpp — file lists of marked rows and entry lists of whole archives.
#include "shell/request_lists.h"

#include <optional>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/drives.h"
#include "shell/list_rows.h"
#include "shell/listing.h"

namespace zeb {
namespace {

// Turns a user's choice into the contents of a request: FileListOf expands marked rows into paths,
// and ScanArchive collects the offsets of the entries in an archive. Both filter as they go,
// FileListOf through one shared lambda for files named directly and files found in directories.
// OverlongPath is a separate check on a finished list, since FileListOf does not test lengths
// itself.
bool IsExchangeFile(std::string_view name) { return name.ends_with(".&&&"); }

}  // namespace

std::vector<std::string> FileListOf(const std::vector<std::string>& rows, std::string_view fileMask,
                                    uint8_t fileAttributes, std::string_view archivePath) {
    // Both sides of the later comparison are full paths, so a relative "DIR\NEW.ZEB" matches
    // "C:\DIR\NEW.ZEB". Without a full path here the comparison is skipped and no file is held
    // back by it.
    const std::optional<std::string> archive = os::FullPath(archivePath);
    std::vector<std::string> list;
    const auto add = [&](std::string path) {
        if (IsExchangeFile(path)) return;
        if (archive && os::FullPath(path) == archive) return;  // never pack an archive into itself
        list.push_back(std::move(path));
    };
    for (const std::string& row : rows) {
        if (!IsMarked(row)) continue;
        if (!IsDirectoryRow(row)) {
            add(rowFileName(row));
            continue;
        }
        WalkDirectory(rowFileName(row) + "\\", fileMask, fileAttributes,
                      [&](const std::string& directory, const os::SearchRec& file) {
                          add(directory + file.name);
                      });
    }
    return list;
}

const std::string* OverlongPath(const std::vector<std::string>& list) {
    for (const std::string& path : list) {
        // The result points into the caller's list and holds only while that list is unchanged.
        if (path.size() > kMaxRecordText) return &path;
    }
    return nullptr;
}

ArchiveScan ScanArchive(os::File& archive) {
    ArchiveScan scan;
    ArchiveWalker walker;
    switch (walker.Start(archive)) {
        case HeaderStatus::Ok:
            break;
        case HeaderStatus::IoError:
            scan.status = ArchiveScan::Status::IoError;
            scan.error = walker.Error();
            return scan;
        case HeaderStatus::TooShort:
        case HeaderStatus::CommentPastEnd:
            scan.status = ArchiveScan::Status::Damaged;
            return scan;
    }
    ArchiveEntry entry;
    for (;;) {
        const WalkStatus status = walker.NextAny(entry);
        if (status == WalkStatus::End) return scan;
        if (status == WalkStatus::IoError) {
            scan.status = ArchiveScan::Status::IoError;
            scan.error = walker.Error();
            return scan;
        }
        if (status == WalkStatus::Damaged) {
            scan.status = ArchiveScan::Status::Damaged;
            return scan;
        }
        // Counted before the filters below, so headers and bytes can cover more entries than
        // offsets does. After a failure they hold what was read up to that point, so status has to
        // be checked first.
        ++scan.headers;
        scan.bytes += entry.header.uncompressedSize;
        if (IsPassedOver(entry.header)) continue;
        // This test stands before the continuation test, so an entry continued from the previous
        // volume also reports its password although its offset is not listed.
        if ((entry.header.flags & EntryFlags::kPassword) != 0) scan.passwordSeen = true;
        if ((entry.header.flags & EntryFlags::kContinuesPrevious) == 0)
            scan.offsets.push_back(entry.offset);
    }
}

}  // namespace zeb
