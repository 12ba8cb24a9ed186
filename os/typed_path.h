// typed_path.h — a host path as the user typed it, which may run through symbolic links
// (~/Downloads often is one): resolved before it is seen as a DOS path. Names that come from
// archives are never resolved.
#pragma once

#include <string>
#include <string_view>

namespace zeb::os {

// The path with every symbolic link of its longest existing part followed: that part as
// realpath(3) gives it, then the parts that do not exist yet. The last part is followed only
// when it leads to a folder (a link to a file stays a link). The path itself when nothing of
// it exists or nothing changes.
std::string ResolveTypedPath(std::string_view hostPath);

// Makes every missing folder of a typed path (mkdir -p), through its symbolic links, with the
// modes new folders get. A DOS error number (kAccessDenied when a file is in the way).
int MakeTypedFolders(std::string_view hostPath);

// Why a typed path cannot be the folder that files are written into: the problem and the
// typed level it lies at. Missing levels are fine when the deepest existing one takes new
// folders.
enum class FolderProblem {
    None,
    File,        // a regular file stands at the level
    LinkToFile,  // a symbolic link to a regular file stands there
    NotAFolder,  // a device, FIFO or socket stands there
    BrokenLink,  // a symbolic link that leads nowhere
    LinkLoop,    // symbolic links that lead round in a circle
    NoSearch,    // the folder at the level cannot be looked into
    NoWrite,     // the folder at the level takes no new files or folders
};
struct FolderCheck {
    FolderProblem problem = FolderProblem::None;
    std::string level;  // the typed path up to the level at fault
};
FolderCheck CheckTypedFolder(std::string_view hostPath);

}  // namespace zeb::os
