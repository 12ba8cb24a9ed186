// cli_walk.cpp — the -r walk with hidden files and folders counted.
#include "launcher/cli/cli_walk.h"

#include <deque>

#include "os/dos.h"

namespace zeb::cli {
namespace {

// Walks a folder tree breadth first and hands the files it finds to a callback, together with the
// folder they lie in. The queue holds folder paths ending in a backslash, since the search pattern
// is appended directly. Each folder is searched twice with one search record: first for subfolders
// to queue, then for files. Without the hidden flag, hidden and system entries are counted
// instead.
constexpr uint8_t kHiddenBits = os::kAttrHidden | os::kAttrSystem;

}  // namespace

void WalkForPacking(
    std::string_view start, bool hidden, HiddenCount& skipped,
    const std::function<void(const std::string& directory, const os::SearchRec& file)>& visit) {
    std::deque<std::string> queue{std::string(start)};
    os::Search search;
    os::SearchRec entry;
    while (!queue.empty()) {
        const std::string q = std::move(queue.front());
        queue.pop_front();
        for (int e = os::FindFirst(q + "*.*", os::kAttrDirectory | kHiddenBits, search, entry);
             e == 0; e = os::FindNext(search, entry)) {
            // Drops "." and "..", which would lead the walk round in circles; other folders whose
            // name begins with a dot go too, uncounted.
            if ((entry.attributes & os::kAttrDirectory) == 0 || entry.name.empty() ||
                entry.name[0] == '.')
                continue;
            // As the shell walks: a folder of exactly the directory attribute; with -H any.
            if (entry.attributes == os::kAttrDirectory || hidden)
                queue.push_back(q + entry.name + "\\");
            else if ((entry.attributes & kHiddenBits) != 0)
                ++skipped.folders;
        }
        for (int e = os::FindFirst(q + "*.*", os::kAttrReadOnly | os::kAttrArchive | kHiddenBits,
                                   search, entry);
             e == 0; e = os::FindNext(search, entry)) {
            if ((entry.attributes & os::kAttrDirectory) != 0) continue;
            if (!hidden && (entry.attributes & kHiddenBits) != 0) {
                ++skipped.files;
                continue;
            }
            visit(q, entry);
        }
    }
}

}  // namespace zeb::cli
