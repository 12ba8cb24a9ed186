// folders.h — folders kept open between calls, by DOS path, for the path resolution of host.cpp.
//
// A kept folder is watched (inotify) together with every folder above it up to the host's root:
// when it, or a folder on its way, is renamed, removed or replaced by anything, from inside the
// program or outside, it is let go before the next path is resolved. A folder whose way holds a
// name that is not its own DOS name (an alias, a case twin) is checked against its parent's
// DOS view each time it is used. Where the host cannot watch (no inotify, a network or unknown
// file system, a drive root reached through a symbolic link) nothing is kept and every path is
// resolved from the drive root.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "os/posix/host.h"

namespace zeb::os::host {

struct KeptFolder {
    FolderFd fd;
    std::string hostPath;
    std::string hostName;  // in its parent; empty for a drive root
    std::string dosName;
};

// Reads what the watches saw since the last call and lets go of the folders it touched.
void CheckKeptFolders();
// The kept folder of a DOS path with trailing backslash ("C:\WORK\"), null when none.
const KeptFolder* KeptFolderAt(std::string_view dosKey);
// Keeps a drive root just opened; returns the descriptor to use either way.
FolderFd KeepDriveRoot(int drive, const std::string& dosKey, UniqueFd fd);
// Keeps a folder just opened below a kept one (parentKey); returns the descriptor either way.
FolderFd KeepFolder(const std::string& parentKey, const std::string& dosKey,
                    const std::string& hostName, const std::string& dosName, UniqueFd fd);
// Lets go of a folder and everything below it (dosKey with trailing backslash).
void ForgetFolderTree(const std::string& dosKey);
void ForgetKeptFolders();

}  // namespace zeb::os::host
