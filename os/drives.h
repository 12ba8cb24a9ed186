// drives.h — drive table, current drive and directory, free space, DOS path helpers.
//
// Above os/ every path is a DOS path: "C:\WORK\A.TXT", upper case, backslashes, at most 79
// characters. Drive numbers: A = 1, B = 2, C = 3 ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::os {

// Drive numbers of the table; 0 would be "the current drive" in DOS calls.
inline constexpr int kDriveA = 1, kDriveB = 2, kDriveC = 3, kDriveD = 4;

bool DriveMapped(int drive);
// Floppy capacity of a mapped emulated floppy, 0 for a fixed drive or an unmapped one.
uint32_t FloppyCapacity(int drive);

// Bytes free for the user, clamped to 0x7FFFFFFF; 0 when the root is not writable; -1 for an
// unmapped drive; an emulated floppy reports its capacity less its files in 512-byte clusters.
int32_t FreeBytes(int drive);

// Current drive (A = 1). Starts from the host's current directory (longest mapped prefix);
// when no drive maps it, C:.
int CurrentDrive();
int SetCurrentDrive(int drive);  // DOS error number
// Current directory of a drive (0 = current drive) as "C:\WORK", or "C:\" at a root.
std::string CurrentDirectory(int drive = 0);
// Changes drive and directory ("A:\", "..", "SUB", "C:\X\Y"). Returns a DOS error number.
int ChangeDirectory(std::string_view path);
// While one lives, the host's current directory changes only through ChangeDirectory and
// SetCurrentDrive: it is looked up once instead of on every call. For a run that resolves many
// paths.
class SteadyCurrentDirectory {
  public:
    SteadyCurrentDirectory();
    ~SteadyCurrentDirectory();
    SteadyCurrentDirectory(const SteadyCurrentDirectory&) = delete;
    SteadyCurrentDirectory& operator=(const SteadyCurrentDirectory&) = delete;
};
int MakeDirectory(std::string_view path);
int RemoveDirectory(std::string_view path);

// Full DOS path of a possibly relative one: "SUB\A.TXT" -> "C:\WORK\SUB\A.TXT"; resolves "."
// and ".." without touching the disk and upper-cases. None when the drive is unmapped.
std::optional<std::string> FullPath(std::string_view path);

// Splits "C:\DIR\NAME.EXT" into "C:\DIR\", "NAME", ".EXT" (the dot belongs to the extension).
struct PathParts {
    std::string directory, name, extension;
};
PathParts SplitPath(std::string_view path);

// Host side, for the command-line front end only: the DOS path that names a host path
// (None when no drive maps it or a component has no DOS view), and the host path of a DOS path.
std::optional<std::string> DosPathOfHost(std::string_view hostPath);
std::optional<std::string> HostPathOfDos(std::string_view dosPath);
// Creates an empty regular file or a directory under an exact host name, which may have only an
// alias as its DOS view (a new archive "my backup.zeb" named on the command line); DosPathOfHost
// then finds it. The folder that holds it must have a DOS view; no symbolic link is followed.
// Returns a DOS error number (kFileExists when the name is taken).
int CreateHostEntry(std::string_view hostPath, bool directory);
// The file beside the one at dosPath whose host name is that file's host name with the
// extension after its last dot replaced by `extension` (".001", digits): "long_name_set.zeb"
// gives "long_name_set.001", "set.zeb" "set.001". dos: the DOS path that names it (its view
// when it is there, else the view it gets once made under that host name); host: its host
// path; exists: whether a file or folder has that host name. None when the file at dosPath is
// not there or its folder cannot be read.
struct SiblingName {
    std::string dos, host;
    bool exists = false;
};
std::optional<SiblingName> SiblingByHostName(std::string_view dosPath, std::string_view extension);
// Whether the host name that a file at this DOS path would have is held by an entry the DOS
// view never shows: a symbolic link (also a dangling one or one to a folder), a FIFO, a device
// or a socket. Such an entry is kept, never replaced by a file renamed over it.
bool HiddenEntryAt(std::string_view dosPath);

}  // namespace zeb::os
