// listing.cpp — directory passes, archive walk, sorted order and mark counting.
#include "shell/listing.h"

#include <algorithm>
#include <deque>
#include <numeric>

#include "os/dos.h"

namespace zeb {
namespace {

// Turns directories and archives into sorted row texts and adds up what their marks select. Both
// readers collect rows in reading order up to a bound and hand them to SortRows last, so the bound
// cuts by reading order and not by sort order. The counting functions work from the row texts
// alone; for a marked directory the disk is walked again through WalkDirectory. Sums are kept in
// 64 bits and narrowed by ClampBytes at the end.
bool EndsWithExchangeExtension(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".&&&";
}

// Skipped in both passes: ".&&&" files and names beginning with a point.
bool SkippedName(std::string_view name) {
    return (!name.empty() && name[0] == '.') || EndsWithExchangeExtension(name);
}

constexpr uint8_t kAllAttributes =
    os::kAttrHidden | os::kAttrSystem | os::kAttrDirectory | os::kAttrReadOnly | os::kAttrArchive;

// Whether a search with the attribute mask lists an entry: hidden, system and directory bits
// must all be asked for.
bool Admits(uint8_t attributes, uint8_t mask) {
    // Read-only and archive bits never exclude an entry. A hidden directory, 0x12, against the
    // mask 0x10 leaves 0x02 and is refused; a file with 0x21 passes even a mask of 0.
    constexpr uint8_t kSpecial = os::kAttrHidden | os::kAttrSystem | os::kAttrDirectory;
    return (attributes & kSpecial & ~mask) == 0;
}

int32_t ClampBytes(int64_t bytes) {
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

}  // namespace

void SortRows(std::vector<std::string>& rows, ListKind kind, int sortKey, bool descending) {
    if (!SortKeyUsed(kind, sortKey)) {
        if (descending) std::reverse(rows.begin(), rows.end());
        return;
    }
    // Keys are built once per row and looked up by the row's original index, so rows must stay
    // where they are until sorting is done.
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const std::string& row : rows) keys.push_back(RowSortKey(row, kind, sortKey));
    // Reverse reading order first: a stable sort then leaves equal keys in that order.
    std::vector<size_t> order(rows.size());
    // Filling from the back gives 2, 1, 0 for three rows.
    std::iota(order.rbegin(), order.rend(), size_t{0});
    // Descending needs its own comparison. Reversing the ascending result would also reverse the
    // ties and put equal keys back into reading order.
    if (descending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a] > keys[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    }
    std::vector<std::string> sorted;
    sorted.reserve(rows.size());
    // order holds each index once, so no row is moved from twice.
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

DirectoryListing ReadDirectoryRows(std::string_view directory, std::string_view fileMask,
                                   uint8_t fileAttributes, int sortKey, bool descending,
                                   size_t maxRows) {
    DirectoryListing listing;
    std::string base(directory);
    // An empty directory becomes "\", the root.
    if (base.empty() || base.back() != '\\') base += '\\';

    // Both passes look at the same directory: one search with every attribute gives what the
    // two searches of the passes would give, in the same order, at half the cost. A mask with
    // a path of its own is searched as it stands.
    const bool maskHasPath = fileMask.find_first_of("\\:") != std::string_view::npos;
    std::vector<os::SearchRec> entries;
    os::Search search;
    os::SearchRec entry;
    for (int e = os::FindFirst(base + "*.*", kAllAttributes, search, entry); e == 0;
         e = os::FindNext(search, entry))
        entries.push_back(entry);

    // Pass 1: directories, whatever the mask says.
    for (const os::SearchRec& found : entries) {
        // Plain files pass this test too and are dropped further down by the directory bit; what
        // it removes is hidden and system entries.
        if (!Admits(found.attributes, os::kAttrDirectory)) continue;
        // The bound is tested before the name and the directory bit, so with a full list the next
        // admitted entry ends the pass even if it would not have been listed.
        if (listing.rows.size() >= maxRows) {
            ++listing.fullPasses;
            break;
        }
        if (SkippedName(found.name)) continue;
        if (found.attributes & os::kAttrDirectory) listing.rows.push_back(DirectoryRowOf(found));
    }

    // Pass 2: files of the mask.
    if (maskHasPath) {
        // The search has already applied this mask and its attributes, so the loop below skips
        // both tests for these entries.
        entries.clear();
        for (int e = os::FindFirst(base + std::string(fileMask), fileAttributes, search, entry);
             e == 0; e = os::FindNext(search, entry))
            entries.push_back(entry);
    }
    // Upper case lets a mask such as "noext" find NOEXT.
    const std::string pattern = os::DosUpper(fileMask);
    for (const os::SearchRec& found : fileMask.empty() ? std::vector<os::SearchRec>{} : entries) {
        if (!maskHasPath && (!Admits(found.attributes, fileAttributes) ||
                             !os::MatchesWildcard(found.name, pattern)))
            continue;
        // The directories of pass 1 count towards the same bound. If they filled the list, the
        // first matching file ends this pass and fullPasses can reach 2.
        if (listing.rows.size() >= maxRows) {
            ++listing.fullPasses;
            break;
        }
        if (SkippedName(found.name)) continue;
        listing.rows.push_back(DirectoryRowOf(found));
    }

    SortRows(listing.rows, ListKind::Directory, sortKey, descending);
    return listing;
}

void WalkDirectory(
    std::string_view start, std::string_view fileMask, uint8_t fileAttributes,
    const std::function<void(const std::string& directory, const os::SearchRec& file)>& visit) {
    std::deque<std::string> queue{std::string(start)};
    os::Search search;
    os::SearchRec entry;
    while (!queue.empty()) {
        const std::string q = std::move(queue.front());
        queue.pop_front();
        // Subdirectories are queued before the files are visited, and this search has ended before
        // search and entry are used again below. Queueing at the back finishes one level before
        // the next begins.
        for (int e = os::FindFirst(q + "*.*", os::kAttrDirectory, search, entry); e == 0;
             e = os::FindNext(search, entry)) {
            // An exact comparison, not a bit test: a read-only directory has 0x11 and is not
            // entered.
            if (entry.attributes == os::kAttrDirectory && !entry.name.empty() &&
                entry.name[0] != '.')
                queue.push_back(q + entry.name + "\\");
        }
        if (fileMask.empty()) continue;
        for (int e = os::FindFirst(q + std::string(fileMask), fileAttributes, search, entry);
             e == 0; e = os::FindNext(search, entry)) {
            if (entry.attributes != os::kAttrDirectory) visit(q, entry);
        }
    }
}

SelectionCount CountDirectorySelection(const std::vector<std::string>& rows,
                                       std::string_view fileMask, uint8_t fileAttributes,
                                       const std::function<void()>& beforeWalk) {
    uint16_t count = 0;
    int64_t bytes = 0;
    for (const std::string& row : rows) {
        if (!IsMarked(row)) continue;
        if (!IsDirectoryRow(row)) {
            ++count;
            bytes += RowSize(row, ListKind::Directory);
            continue;
        }
        if (beforeWalk) beforeWalk();
        // The row holds just a name, so the path is relative, as in "DIR\". The count is right
        // only while the listed directory is the current one.
        WalkDirectory(rowFileName(row) + "\\", fileMask, fileAttributes,
                      [&](const std::string&, const os::SearchRec& file) {
                          if (EndsWithExchangeExtension(file.name)) return;
                          ++count;
                          bytes += file.size;
                      });
    }
    return {count, ClampBytes(bytes)};
}

SelectionCount CountArchiveSelection(const std::vector<std::string>& rows) {
    uint16_t count = 0;
    int64_t bytes = 0;
    for (const std::string& row : rows) {
        if (!IsMarked(row)) continue;
        ++count;
        bytes += RowSize(row, ListKind::Archive);
    }
    return {count, ClampBytes(bytes)};
}

ArchiveListing ListArchiveRows(os::File& archive, int sortKey, bool descending, size_t maxRows) {
    ArchiveListing listing;
    const EntryListing walk = ListEntries(
        archive, 0,
        [&listing](const ArchiveEntry& entry) {
            listing.rows.push_back(ArchiveRowOf(entry));
            return true;
        },
        maxRows);
    listing.totals = walk.listed;
    // Must follow the copy of walk.listed, which would overwrite it. With a listed entry of 1000
    // bytes and a passed-over one of 5000, the total becomes 6000.
    listing.totals.totalOriginal = walk.originalRead;
    listing.passwordEntriesSeen = walk.passwordEntriesSeen;
    listing.status = walk.status;
    listing.error = walk.error;
    // Rows read before the damage are thrown away, while totals, status and error stay for the
    // caller. A list that is merely full keeps its rows and is sorted.
    if (walk.status == ListStatus::Damaged || walk.status == ListStatus::IoError) {
        listing.rows.clear();
        return listing;
    }
    SortRows(listing.rows, ListKind::Archive, sortKey, descending);
    return listing;
}

}  // namespace zeb
