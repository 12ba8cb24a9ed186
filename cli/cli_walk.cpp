// cli_walk.cpp — the -r walk with hidden files and folders counted.
#include "cli/cli_walk.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>

#include "cli/cli_archive.h"
#include "os/dos.h"
#include "os/drives.h"

namespace zeb::cli {
namespace {

constexpr uint8_t kHiddenBits = os::kAttrHidden | os::kAttrSystem;

// Lock files and temporary archives, this run's own among them: never packed nor counted.
bool IsExchangeFile(std::string_view dosName) { return dosName.ends_with(".&&&"); }

}  // namespace

void WalkForPacking(
    std::string_view start, bool hidden, HiddenCount& skipped,
    const std::function<void(const std::string& directory, const os::SearchRec& file)>& visit) {
    std::deque<std::string> queue{std::string(start)};
    os::Search search;
    os::SearchRec entry;
    // One listing per folder: its folders queued first, then its files passed on, in the
    // folder's order.
    constexpr uint8_t kEverything =
        os::kAttrDirectory | os::kAttrReadOnly | os::kAttrArchive | kHiddenBits;
    std::vector<os::SearchRec> files;
    while (!queue.empty()) {
        const std::string q = std::move(queue.front());
        queue.pop_front();
        files.clear();
        for (int e = os::FindFirst(q + "*.*", kEverything, search, entry); e == 0;
             e = os::FindNext(search, entry)) {
            if ((entry.attributes & os::kAttrDirectory) == 0) {
                if (!IsExchangeFile(entry.name)) files.push_back(std::move(entry));
                continue;
            }
            if (entry.name.empty() || entry.name[0] == '.') continue;
            // Hidden and system folders only with -H; read-only and archive bits do not matter.
            if ((entry.attributes & kHiddenBits) == 0 || hidden)
                queue.push_back(q + entry.name + "\\");
            else
                ++skipped.folders;
        }
        for (const os::SearchRec& file : files) {
            if (!hidden && (file.attributes & kHiddenBits) != 0) {
                ++skipped.files;
                continue;
            }
            visit(q, file);
        }
    }
}

void RemoveEmptiedFolders(const std::vector<std::string>& names,
                          const std::vector<std::string>& erased) {
    std::set<std::string> roots;
    for (const std::string& name : names) {
        const std::optional<std::string> dos = DosPathOf(name);
        if (!dos || !os::IsDirectory(*dos)) continue;
        if (const std::optional<std::string> full = os::FullPath(*dos)) roots.insert(*full);
    }
    const auto below = [&](const std::string& folder) {
        for (const std::string& root : roots) {
            if (folder == root ||
                (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                 (root.back() == '\\' || folder[root.size()] == '\\')))
                return true;
        }
        return false;
    };
    std::set<std::string> folders;
    for (const std::string& file : erased) {
        for (std::string folder = os::SplitPath(file).directory;;) {
            while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
            if (!below(folder) || !folders.insert(folder).second) break;
            folder = os::SplitPath(folder).directory;
        }
    }
    // Deepest first; a folder that still holds anything stays.
    std::vector<std::string> order(folders.begin(), folders.end());
    std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    const std::string here = os::CurrentDirectory();
    for (const std::string& folder : order) {
        if (folder != here) os::RemoveDirectory(folder);
    }
}

}  // namespace zeb::cli
