// host_meta.h — what the command line keeps of host files beyond their DOS view: permission
// bits and nanosecond times, symbolic links, the host names of a folder. For the command-line
// front end only; every path is a DOS path and no symbolic link on the way is followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::os {

class File;

struct HostStat {
    bool directory = false;
    uint16_t mode = 0;    // permission bits, 07777
    int64_t seconds = 0;  // modification time, UTC
    uint32_t nanoseconds = 0;
};
// Of the file or folder a DOS path finds; none when it finds nothing.
std::optional<HostStat> HostStatOf(std::string_view dosPath);

// One host entry of a folder: its name and what it is; links with their text.
struct HostChild {
    std::string hostName;
    enum class Kind { File, Folder, Link, Other } kind = Kind::Other;
    std::string target;   // links
    HostStat stat;        // of the entry itself, never of what a link points to
    std::string dosName;  // folders: its name in the folder's DOS view
};
// Every host entry of the folder a DOS path names, in host-name order; without withFiles the
// regular files are left out (and not looked at). A DOS error number.
int HostChildren(std::string_view dosDirectory, std::vector<HostChild>& out, bool withFiles = true);

// Sets the permission bits (without set-user-id, set-group-id and sticky) and the modification
// time of the file or folder a DOS path finds. A DOS error number.
int SetHostModeAndTime(std::string_view dosPath, uint16_t mode, int64_t seconds,
                       uint32_t nanoseconds);

// The same for an open file (an extract before it takes its name).
int SetOpenFileModeAndTime(File& file, uint16_t mode, int64_t seconds, uint32_t nanoseconds);

// Makes a symbolic link of an exact host name in the folder a DOS path names, with its time.
// kFileExists when the name is taken. A DOS error number.
int CreateHostLink(std::string_view dosDirectory, std::string_view hostName,
                   std::string_view target, int64_t seconds, uint32_t nanoseconds);

// What a folder holds under an exact host name: nothing, a file or a folder (with its DOS path),
// or something else (a symbolic link, FIFO or device, or a name without a DOS view).
struct HostNameAt {
    enum class Kind { None, File, Folder, Other } kind = Kind::None;
    std::string dosPath;  // File and Folder
};
// Looks an exact host name up in the folder a DOS path names, through its kept descriptor.
// A DOS error number.
int LookUpHostName(std::string_view dosDirectory, std::string_view hostName, HostNameAt& out);
// Makes a folder of an exact host name in the folder a DOS path names; dosPath gets its DOS
// path. kFileExists when the name is taken. A DOS error number.
int MakeHostFolder(std::string_view dosDirectory, std::string_view hostName, std::string& dosPath);

// Whether a DOS name can be the DOS view of a host name: its plain name, or one of its aliases.
bool CouldBeDosViewOf(std::string_view hostName, std::string_view dosName);

}  // namespace zeb::os
