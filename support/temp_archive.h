// temp_archive.h — entry copy into the temporary archive and its copy back over the archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/dos.h"
#include "os/files.h"

namespace zeb {

inline constexpr uint32_t kCopyChunk = 32768;  // bytes per read and write

// Appends entryLength bytes of the archive from entryStart at the end of temp and leaves the
// archive after them. Returns the bytes copied: fewer than entryLength when the archive ends
// early (a damaged archive). An I/O error or a short write ends the program.
uint32_t CopyEntry(os::File& archive, os::File& temp, uint32_t entryStart, uint32_t entryLength);

// "Nicht genug Speicher zum kopieren von C:\ TMPAZEB.&&& nach A:"
std::string NotEnoughSpaceText(std::string_view workDirectory, int archiveDrive);

enum class TempCopyResult { Replaced, NotEnoughSpace };

// Replaces the archive by the temporary archive of the work directory and erases that. The new
// contents are written beside the archive into a new private file (os/rewrite.h), given the
// archive's owner, mode and extended attributes, flushed, and renamed over it, so at every
// moment either the old or the new archive is whole. A read-only archive is an I/O error
// (access denied) before anything is written. The archive file is closed first; callers that
// go on reopen it. When the temporary archive is not smaller than the free space of the archive
// drive, shows a message and changes nothing (the temporary archive stays).
TempCopyResult CopyTempArchive(os::File& archive, std::string_view archivePath, int archiveDrive,
                               std::string_view workDirectory);

}  // namespace zeb
