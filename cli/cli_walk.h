// cli_walk.h — the walk of -r: breadth first in the shell's order (the folders of a level
// queued, then its files passed on). Without -H hidden and system files and hidden folders
// (every dot name is hidden) are passed over and counted, so that a run can say so.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/find.h"

namespace zeb::cli {

struct HiddenCount {
    size_t files = 0, folders = 0;
};

// start: a DOS path ending in "\" (relative to the current directory or full), or empty for
// the current directory. Lock files and temporary archives (*.&&&) are passed over uncounted.
void WalkForPacking(
    std::string_view start, bool hidden, HiddenCount& skipped,
    const std::function<void(const std::string& directory, const os::SearchRec& file)>& visit);

// m: the folders that erasing the moved files (full DOS paths) left empty, from the deepest
// up, at most up to the folders named (a named file's own folder stays).
void RemoveEmptiedFolders(const std::vector<std::string>& names,
                          const std::vector<std::string>& erased);

}  // namespace zeb::cli
