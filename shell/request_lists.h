// request_lists.h — the list records of a request: the files of the marked directory rows, and
// the entries of a whole archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/files.h"

namespace zeb {

// The files of the marked rows in list order, relative to the current directory: a marked file
// row gives its name; a marked directory row the files below it, breadth-first (the files of a
// level after its subdirectories were queued, before the files of any subdirectory), found with
// the mask and the attribute set. Exchange files (".&&&") and the archive the list is for
// (archivePath, a full path) are never listed.
std::vector<std::string> FileListOf(const std::vector<std::string>& rows, std::string_view fileMask,
                                    uint8_t fileAttributes, std::string_view archivePath);
// The first path of a list that a request record cannot hold (more than 79 characters), or
// nullptr.
const std::string* OverlongPath(const std::vector<std::string>& list);

// What a whole archive holds for an extract or test request.
struct ArchiveScan {
    enum class Status { Ok, Damaged, IoError } status = Status::Ok;
    int error = 0;         // DOS error of IoError
    uint32_t headers = 0;  // every entry header read, passed-over ones included
    int64_t bytes = 0;     // their original sizes
    bool passwordSeen = false;
    std::vector<uint32_t> offsets;  // the entries to request, in file order
};
// Walks the archive from its header to its end. Requested are the entries that are not passed
// over and do not continue an entry of the previous volume. Any damage (bad magic, lengths that
// do not agree, an entry reaching past the end) fails the scan.
ArchiveScan ScanArchive(os::File& archive);

}  // namespace zeb
