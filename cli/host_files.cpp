// host_files.cpp — host records of packed files, links and empty folders; the table of an
// archive; long-named outputs, folders and links made without following a link.
#include "cli/host_files.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "archive/archive_format.h"
#include "archive/program_memory.h"
#include "cli/cli_host.h"
#include "cli/cli_select.h"
#include "cli/cli_text.h"
#include "cli/cli_texts.h"
#include "os/codepage.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/host_meta.h"
#include "support/fatal_exit.h"
#include "support/format.h"
#include "support/temp_archive.h"

namespace zeb::cli {
namespace {

// Moves host records between Linux files, the table at the end of an archive and the files made
// from it. For packing, FindHostExtras collects folders and links, and AppendHostEntry joins them
// with the records of packed and kept entries, after the other entries are written. For reading,
// LoadHostView turns the last entry into a HostView, which RestoreFoldersAndLinks uses to make
// folders and links through PlanHostOutput. In a rewrite, HostPairing matches entries with items
// by host path, and RenameKeptEntry and TakeSelectedExtras adjust the old view before
// AppendHostEntry takes over what is left in it.
std::vector<std::string> SplitHost(std::string_view path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        // Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts
        // at all.
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// A path of one part has the empty string as its parent, which is what ends the climb in
// RestoreFoldersAndLinks.
std::string Parent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Must give the same form as EntryDisplayName: keys built from the one are looked up among keys
// built from the other.
std::string DisplayOf(const StoredNames& names) {
    return names.extension.empty() ? names.name : names.name + "." + names.extension;
}

// A warning does not stop the work; it raises the outcome, so that the exit code tells of it in
// the end.
void Warn(const std::string& text, Outcome& outcome) {
    Complain(Format(kWarning, {text}));
    outcome.Raise(kExitWarning);
}

// Walks depth first and appends to the caller's extras: links as they are met, a folder's own
// record after those of its contents. It keeps references to the options and the extras, so both
// must outlive the walk.
class ExtrasWalk {
  public:
    ExtrasWalk(const Options& options, HostExtras& extras) : o_(options), extras_(extras) {}

    void Folder(const std::string& dos, const std::string& relative) {
        // A folder named twice, or reached both by name and from a folder above it, is walked
        // once, with the relative path it was first reached by.
        if (!seen_.insert(dos).second) return;
        std::vector<os::HostChild> children;
        // A folder that cannot be listed gets no record, not even its own, and the walk goes on
        // with the others.
        if (os::HostChildren(dos, children, false) != 0) return;  // links and folders
        const std::optional<std::string> host = os::HostPathOfDos(dos);
        if (!host) return;
        for (const os::HostChild& child : children) {
            // Skipping a folder here, or as excluded below, also leaves out whatever lies under
            // it, since the descent is further down. The folder the walk begins with is not
            // tested.
            if (!o_.hidden && child.hostName.front() == '.') continue;
            const std::string path =
                relative.empty() ? child.hostName : relative + "/" + child.hostName;
            if (Excluded(path)) continue;
            if (child.kind == os::HostChild::Kind::Link) {
                HostRecord r;
                r.kind = HostKind::Link;
                r.hostPath = path;
                r.target = child.target;
                r.mode = child.stat.mode;
                r.seconds = child.stat.seconds;
                r.nanoseconds = child.stat.nanoseconds;
                extras_.records.push_back(std::move(r));
            } else if (child.kind == os::HostChild::Kind::Folder) {
                // A child without a DOS name is looked up by its host path. Otherwise the DOS path
                // is joined by hand, without a second backslash after a drive's root such as
                // "C:\".
                const std::optional<std::string> below =
                    child.dosName.empty()
                        ? os::DosPathOfHost(*host + "/" + child.hostName)
                        : std::optional<std::string>(dos + (dos.back() == '\\' ? "" : "\\") +
                                                     child.dosName);
                if (below) Folder(*below, path);
            }
        }
        // An empty relative path means the archive's root itself, which gets no record.
        if (!relative.empty()) {  // every folder, for its mode and time
            const std::optional<os::HostStat> stat = os::HostStatOf(dos);
            HostRecord r;
            r.kind = HostKind::Folder;
            r.hostPath = relative;
            if (stat) {
                r.mode = stat->mode;
                r.seconds = stat->seconds;
                r.nanoseconds = stat->nanoseconds;
            }
            extras_.records.push_back(std::move(r));
        }
    }

  private:
    bool Excluded(const std::string& path) const {
        for (const std::string& pattern : o_.excludes) {
            if (MatchesPathParts(pattern, path)) return true;
        }
        return false;
    }

    const Options& o_;
    HostExtras& extras_;
    std::unordered_set<std::string> seen_;
};

}  // namespace

// Counts parts from the end backwards, passing over repeated slashes. For "/home/u/src//lib/" and
// a count of 2, the first round stops at "lib" and the second at "src"; the tail "src//lib" is
// then joined anew as "src/lib". A path with fewer parts than asked for gives an empty string.
std::string LastHostParts(std::string_view path, size_t count) {
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    const size_t last = end;
    size_t start = end;
    for (size_t found = 0; found < count; ++found) {
        while (end > 0 && path[end - 1] == '/') --end;
        if (end == 0) return {};
        start = end;
        while (start > 0 && path[start - 1] != '/') --start;
        end = start;
    }
    const std::string_view tail = path.substr(start, last - start);
    if (tail.find("//") == std::string_view::npos) return std::string(tail);
    const std::vector<std::string> parts = SplitHost(tail);
    std::string relative;
    for (const std::string& part : parts) relative += (relative.empty() ? "" : "/") + part;
    return relative;
}

// The DOS request tells how many parts belong below the root, and that many are taken from the end
// of the host path. A request of "SRC\MAIN.C" has two parts, so "/home/u/src/main.c" becomes
// "src/main.c". Empty means the root itself, or that no host path could be found.
std::string HostPathBelowRoot(std::string_view fullDos, std::string_view hostPath) {
    // Three characters are always left, so that the backslash of a drive's root like "C:\" stays.
    std::string full(fullDos);
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    std::string cwd = os::CurrentDirectory();
    while (cwd.size() > 3 && cwd.back() == '\\') cwd.pop_back();
    if (full == cwd) return {};
    const std::string requestPath = RequestPathOf(full);
    std::string_view request = requestPath;
    // A drive, leading backslashes and leading dots name no part below the root, and would make
    // the count too high: "C:.\SRC\A.C" has to count as "SRC\A.C".
    if (request.size() >= 2 && request[1] == ':') request.remove_prefix(2);
    while (!request.empty() && (request.front() == '\\' || request.front() == '.'))
        request.remove_prefix(1);
    if (request.empty()) return {};
    size_t count = 1;
    for (const char c : request) count += c == '\\' ? 1 : 0;
    const std::optional<std::string> host =
        hostPath.empty() ? os::HostPathOfDos(full) : std::optional<std::string>(hostPath);
    if (!host) return {};
    return LastHostParts(*host, count);
}

std::string HostPathBelowRoot(const PackItem& item) {
    return HostPathBelowRoot(item.full, item.hostPath);
}

// One walk over the archive gathers the keys of the ordinary entries and remembers the last entry
// of all, which has to be the host entry. Without one the view is empty and entries go by their
// 8.3 names.
HostView LoadHostView(OpenedArchive& archive, CodecMemory& unpacking, bool complain,
                      Outcome& outcome) {
    ArchiveWalker walker;
    if (walker.Start(archive.file, archive.base) != HeaderStatus::Ok) return {};
    ArchiveEntry entry, last;
    bool any = false;
    std::unordered_set<std::string> keys;
    while (walker.NextAny(entry) == WalkStatus::Entry) {
        last = entry;
        any = true;
        // Later parts of a file split over volumes have no key of their own; AppendHostEntry
        // passes over them in the same way.
        if (!IsPassedOver(entry.header) &&
            (entry.header.flags & EntryFlags::kContinuesPrevious) == 0)
            keys.insert(HostKey(entry.path, EntryDisplayName(entry.header)));
    }
    if (!any || !IsHostEntry(last)) return {};
    std::string problem;
    const std::optional<std::vector<uint8_t>> table =
        ReadHostEntry(archive.file, last, unpacking, problem);
    HostView view;
    if (table) {
        view = ReadHostTable(*table, keys);
    } else {
        // A table that cannot be unpacked gives a view with no records, just the reason, so the
        // caller carries on with short names.
        view.problems.push_back(problem);
    }
    if (complain) {
        for (const std::string& p : view.problems)
            Warn(Format(kKeepShortNames, {PrintableHost(p)}), outcome);
    }
    return view;
}

// Returns 0 or an exit code. With DOS names asked for, or an archive that does not begin at offset
// 0, the view and the memory are left as they were, and that also counts as success.
int LoadHostForRewrite(const Options& options, OpenedArchive& archive, CodecMemory& memory,
                       HostView& view, Outcome& outcome) {
    if (options.dos || archive.base != 0) return 0;
    // The memory has to be set up first, because LoadHostView unpacks the host entry with it.
    if (CodecMemorySetup(memory, Method::Normal, true, ProgramMemory()) != SetupResult::Ready) {
        Complain(kNoMemoryForPacking);
        return kExitNoMemory;
    }
    view = LoadHostView(archive, memory, true, outcome);
    return 0;
}

HostExtras FindHostExtras(const Options& options, const std::vector<std::string>& names,
                          const std::vector<PackItem>& items) {
    HostExtras extras;
    if (!options.recurse) return extras;
    ExtrasWalk walk(options, extras);
    // These paths run parallel to the items, index by index. Without recursion the list stays
    // empty, and AppendHostEntry works the paths out itself.
    extras.itemPaths.reserve(items.size());
    for (const PackItem& item : items) extras.itemPaths.push_back(HostPathBelowRoot(item));
    for (const std::string& name : names) {
        const std::optional<std::string> dos = DosPathOf(name);
        if (!dos || !os::IsDirectory(*dos)) continue;
        const std::optional<std::string> full = os::FullPath(*dos);
        if (full) walk.Folder(*full, HostPathBelowRoot(*full));
    }
    return extras;
}

// First lists the archive's keys in entry order, then writes one record for each key that can be
// told apart, then the folders and links, and last packs the table onto the end of the output. The
// other entries must already be in the output, as nothing may follow the host entry.
void AppendHostEntry(os::File& out, const std::vector<PackItem>& items,
                     const std::vector<size_t>& packed, const HostView& old,
                     const HostExtras& extras, CodecMemory& memory, uint32_t base,
                     bool onlyPacked) {
    // The entries' keys in order; with onlyPacked, orderItem has the item of each.
    std::unordered_map<std::string, size_t> now;
    std::vector<std::string> order;
    std::vector<size_t> orderItem;
    std::unordered_map<std::string, int> count;
    std::vector<const int*> orderCount;  // count of each key in order (stable in the map)
    count.reserve(packed.size());
    std::vector<StoredNames> namesOf(items.size());  // of the packed items
    for (const size_t i : packed) {
        const StoredNames& names = namesOf[i] = StoredNamesOf(items[i].request);
        std::string key = HostKey(names.path, DisplayOf(names));
        // When the archive holds nothing but packed items, their order is known and the output
        // need not be read back. Otherwise kept entries lie among them, so the keys are only noted
        // here and the order comes from walking the output.
        if (!onlyPacked) {
            now[std::move(key)] = i;
        } else if (int& n = count[key]; ++n == 1) {
            order.push_back(std::move(key));
            orderItem.push_back(i);
            orderCount.push_back(&n);
        }
    }
    // Equal sizes show that FindHostExtras filled in the paths for these very items.
    const bool found = extras.itemPaths.size() == items.size();
    if (!onlyPacked) {
        ArchiveWalker walker;
        walker.Start(out, base);
        ArchiveEntry entry;
        while (walker.Next(entry) == WalkStatus::Entry) {
            if ((entry.header.flags & EntryFlags::kContinuesPrevious) != 0) continue;
            std::string key = HostKey(entry.path, EntryDisplayName(entry.header));
            if (int& n = count[key]; ++n == 1) {
                order.push_back(std::move(key));
                orderCount.push_back(&n);
            }
        }
    }
    HostTableWriter writer;
    std::unordered_set<std::string> paths;
    paths.reserve(order.size() + extras.records.size());
    FolderCheck checked;
    // Applies the reader's own record rules before writing, so what would be refused later is left
    // out now. A path is claimed only by a record that passes, and the first to claim it wins. The
    // shared FolderCheck spares comparing the same folders again for files that follow each other.
    const auto add = [&](const HostRecord& r) {
        if (RecordProblem(r, checked).empty() && paths.insert(r.hostPath).second) writer.Add(r);
    };
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string& key = order[k];
        if (*orderCount[k] != 1) continue;  // a reader could not tell them apart
        const auto item = onlyPacked ? now.end() : now.find(key);
        // An entry packed in this run gets a new record; a kept one takes over its old record. An
        // entry with neither goes without, and so keeps its 8.3 name.
        if (onlyPacked || item != now.end()) {
            const size_t index = onlyPacked ? orderItem[k] : item->second;
            const PackItem& it = items[index];
            const StoredNames& names = namesOf[index];
            HostRecord r;
            r.storedPath = names.path;
            r.dosName = DisplayOf(names);
            r.hostPath = found ? extras.itemPaths[index] : HostPathBelowRoot(it);
            if (it.seen) {  // as it was when it was packed
                r.mode = it.seen->hostMode;
                r.seconds = it.seen->hostSeconds;
                r.nanoseconds = it.seen->hostNanoseconds;
            } else if (const std::optional<os::HostStat> stat = os::HostStatOf(it.full)) {
                r.mode = stat->mode;
                r.seconds = stat->seconds;
                r.nanoseconds = stat->nanoseconds;
            }
            add(r);
        } else if (const auto kept = old.files.find(key); kept != old.files.end()) {
            add(kept->second);
        }
    }
    // The order decides between equal host paths: entries come before extras, and folders and
    // links found in this run come before those of the old archive.
    for (const HostRecord& r : extras.records) add(r);
    for (const HostRecord& r : old.folders) add(r);
    for (const HostRecord& r : old.links) add(r);
    const std::vector<uint8_t> table = writer.Finish();
    const std::vector<uint8_t> bytes = HostEntryBytes(memory, table);
    uint32_t end = 0;
    // Reading the output back may have moved its position, so the end is sought before writing.
    CheckOrExit(os::Size(out, end));
    CheckOrExit(os::Seek(out, end));
    WriteOrExit(out, std::span<const uint8_t>(bytes));
}

// Removes the selected folders and links from the view and returns their host paths. Since
// AppendHostEntry writes what the view still holds, they are then missing from the new table. File
// records stay, as they follow their entries.
std::vector<std::string> TakeSelectedExtras(HostView& view, EntrySelection& selection) {
    std::vector<std::string> taken;
    for (std::vector<HostRecord>* records : {&view.folders, &view.links}) {
        std::erase_if(*records, [&](const HostRecord& r) {
            if (!selection.SelectsHostPath(r.hostPath)) return false;
            // Noting the path inside the condition is sound because erase_if asks it exactly once
            // for each record.
            taken.push_back(r.hostPath);
            return true;
        });
    }
    return taken;
}

namespace {
constexpr char kHostPathKey = '\x01';  // begins no key of a stored path and name
}  // namespace

// Finds the items whose host path the old archive already has on record, by item index. Without
// old file records nothing is claimed, and both key functions hand back the DOS key unchanged.
HostPairing::HostPairing(const HostView& old, const std::vector<PackItem>& items) : old_(old) {
    if (old.files.empty()) return;
    std::unordered_set<std::string> recorded;
    for (const auto& [key, record] : old.files) recorded.insert(record.hostPath);
    for (size_t i = 0; i < items.size(); ++i) {
        std::string path = HostPathBelowRoot(items[i]);
        if (recorded.count(path) != 0) claimed_.emplace(i, std::move(path));
    }
}

// An entry with a record is known by its host path, so it still meets its file when the 8.3 name
// has changed, say from LON~RPHM.TEX to LON~Z9Z9.TEX.
std::string HostPairing::EntryKey(const ArchiveEntry& entry, std::string dosKey) const {
    const HostRecord* record = old_.FileOf(entry.path, EntryDisplayName(entry.header));
    return record == nullptr ? dosKey : kHostPathKey + record->hostPath;
}

// An item with no recorded host path keeps its DOS key. It therefore cannot match an entry that
// has a record, even under the same 8.3 name: that entry stands for another long name.
std::string HostPairing::ItemKey(size_t item, std::string dosKey) const {
    const auto found = claimed_.find(item);
    return found == claimed_.end() ? dosKey : kHostPathKey + found->second;
}

// Gives a kept entry the stored names its file has now. The entry must have just been copied to
// the end of the output, because its bytes are cut off there and written anew with the new header.
void RenameKeptEntry(os::File& out, os::File& archive, const ArchiveEntry& entry,
                     const PackItem& item, HostView& old) {
    const StoredNames names = StoredNamesOf(item.request);
    const std::string oldKey = HostKey(entry.path, EntryDisplayName(entry.header));
    const std::string newKey = HostKey(names.path, DisplayOf(names));
    if (oldKey == newKey) return;
    uint32_t end = 0;
    CheckOrExit(os::Size(out, end));
    CheckOrExit(os::Seek(out, end - entry.header.entryLength));
    CheckOrExit(os::Truncate(out));
    EntryHeader header = entry.header;
    SetEntryName(header, names.name, names.extension);
    header.pathLength = static_cast<uint8_t>(names.path.size());
    // The bytes from the comment to the entry's end do not depend on the name and are copied as
    // they are. Only the header and path change: going from no path to "SRC\" makes the entry four
    // bytes longer.
    const uint32_t rest = entry.End() - entry.commentOffset;
    header.entryLength = kEntryHeaderSize + header.pathLength + rest;
    const EntryHeaderBytes bytes = EncodeEntryHeader(header);
    WriteOrExit(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteOrExit(out, names.path);
    CopyEntry(archive, out, entry.commentOffset, rest);
    if (const auto record = old.files.find(oldKey); record != old.files.end()) {
        // The record is copied before the erase, which ends the iterator's life. Under the new key
        // AppendHostEntry finds it again when it walks the output.
        HostRecord moved = record->second;
        moved.storedPath = names.path;
        moved.dosName = DisplayOf(names);
        old.files.erase(record);
        old.files[newKey] = std::move(moved);
    }
}

// Makes up a host path from the DOS names: "SRC\README.TXT" becomes "src/readme.txt". Just the
// letters A to Z are lowered, while the text is still in code page 437 with one byte per
// character; mode and time stay zero.
HostRecord LowerCaseRecord(std::string_view storedPath, std::string_view dosName) {
    HostRecord r;
    r.storedPath = storedPath;
    r.dosName = dosName;
    std::string path = r.storedPath + r.dosName;
    for (char& c : path) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    r.hostPath = os::Cp437ToUtf8(path);
    return r;
}

// Finds the place for one output, making missing folders on the way; they stay even when a later
// step fails. With no plan, reason says why. The cache in planned may be null and serves one
// target folder at a time.
std::optional<HostOutput> PlanHostOutput(std::string_view targetDos, const HostRecord& record,
                                         bool withPaths, std::string& reason,
                                         PlannedFolders* planned) {
    std::vector<std::string> parts = SplitHost(record.hostPath);
    if (parts.empty()) {
        reason = kNoHostName;
        return std::nullopt;
    }
    if (!withPaths) parts.erase(parts.begin(), parts.end() - 1);
    std::string dos(targetDos);
    std::optional<std::string> host;
    if (planned != nullptr && planned->targetDos == dos && !planned->targetHost.empty()) {
        host = planned->targetHost;
    } else {
        host = os::HostPathOfDos(dos);
        // A different target starts a new cache, so folders known below the old one are forgotten.
        if (host && planned != nullptr) *planned = PlannedFolders{dos, *host, {}};
    }
    if (!host) {
        reason = kTargetHasNoHostPath;
        return std::nullopt;
    }
    os::HostNameAt found;
    // The folder of the entry before is mostly this one's: found at once, not level by level.
    size_t start = 0;
    if (planned != nullptr && parts.size() > 1) {
        // For "a/b/c.txt" this looks up the target's "a/b". If it is known, start becomes 2 and
        // the loop below has nothing left to do. A host root of "/" is taken as empty, so that
        // paths do not begin with two slashes.
        std::string deepest = *host == "/" ? "" : *host;
        for (size_t i = 0; i + 1 < parts.size(); ++i) (deepest += '/') += parts[i];
        if (const auto known = planned->folders.find(deepest); known != planned->folders.end()) {
            dos = known->second;
            host = std::move(deepest);
            start = parts.size() - 1;
        }
    }
    for (size_t i = start; i + 1 < parts.size(); ++i) {
        std::string child = (*host == "/" ? "" : *host) + "/" + parts[i];
        if (planned != nullptr) {
            if (const auto known = planned->folders.find(child); known != planned->folders.end()) {
                dos = known->second;
                host = std::move(child);
                continue;
            }
        }
        // A failed lookup counts as something unusable, which the checks below turn into a
        // refusal.
        if (os::LookUpHostName(dos, parts[i], found) != 0) found.kind = os::HostNameAt::Kind::Other;
        if (found.kind == os::HostNameAt::Kind::File) {
            reason = kFileWhereFolderGoes;
            return std::nullopt;
        }
        std::string below = found.dosPath;
        // An existing folder is used and a missing one is made; anything else at this name is
        // refused rather than passed through.
        if (found.kind != os::HostNameAt::Kind::Folder &&
            (found.kind != os::HostNameAt::Kind::None ||
             os::MakeHostFolder(dos, parts[i], below) != 0)) {
            reason = kFolderCannotBeMade;
            return std::nullopt;
        }
        dos = std::move(below);
        host = std::move(child);
        // Entered only once the folder is known to be there, so a hit in the cache needs no
        // further lookup.
        if (planned != nullptr) planned->folders.emplace(*host, dos);
    }
    HostOutput out;
    out.dosDirectory = dos;
    out.hostName = parts.back();
    out.hostPath = (*host == "/" ? "" : *host) + "/" + parts.back();
    if (os::LookUpHostName(dos, out.hostName, found) != 0) {
        reason = kFolderCannotBeRead;
        return std::nullopt;
    }
    if (found.kind == os::HostNameAt::Kind::Folder) {
        reason = kFolderInItsPlace;
        return std::nullopt;
    }
    // A file or other thing already at the last name is no refusal here: it is reported in the
    // plan, and the caller decides.
    if (found.kind == os::HostNameAt::Kind::File) out.existing = found.dosPath;
    out.taken = found.kind == os::HostNameAt::Kind::Other;
    return out;
}

// Makes the folders first, then the links, and sets folder modes and times last. Files should be
// in place before the call, or making them would change those times again. The result counts links
// and empty folders, not folders that hold other records.
size_t RestoreFoldersAndLinks(std::string_view targetDos, const HostView& view,
                              EntrySelection& selection, bool withPaths, bool allowLinks,
                              bool quiet, Outcome& outcome, PlannedFolders* planned) {
    // A folder is empty when no other record lies below it.
    std::unordered_set<std::string> occupied;
    const auto occupy = [&](const std::string& path) {
        for (std::string p = Parent(path); !p.empty(); p = Parent(p)) {
            // A parent already in the set had its own parents added with it, so the climb can
            // stop: after "a/b/c" has added "a/b" and "a", "a/b/d" ends at "a/b".
            if (!occupied.insert(p).second) break;
        }
    };
    for (const auto& [key, file] : view.files) occupy(file.hostPath);
    for (const HostRecord& folder : view.folders) occupy(folder.hostPath);
    for (const HostRecord& link : view.links) occupy(link.hostPath);
    const auto leaf = [](const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    size_t made = 0;
    std::vector<std::pair<std::string, const HostRecord*>> stamps;  // DOS path, record
    for (const HostRecord& folder : view.folders) {
        const bool empty = occupied.count(folder.hostPath) == 0;
        // Without paths, files go straight into the target, so a folder that held something has no
        // use and just the empty ones are made.
        if ((!withPaths && !empty) || !selection.SelectsHostPath(folder.hostPath)) continue;
        HostRecord inner = folder;
        inner.hostPath = (withPaths ? folder.hostPath : leaf(folder.hostPath)) + "/x";
        std::string reason;
        const std::optional<HostOutput> plan =
            PlanHostOutput(targetDos, inner, true, reason, planned);
        if (!plan) {
            Warn(Format(kFolderNotMade, {PrintableHost(folder.hostPath), reason}), outcome);
            continue;
        }
        if (withPaths) stamps.emplace_back(plan->dosDirectory, &folder);
        if (empty) ++made;
    }
    // Holds the paths the links will really be made at, so without paths these are the bare names.
    // Links that were not selected count too.
    std::unordered_set<std::string> linkPaths;
    for (const HostRecord& link : view.links)
        linkPaths.insert(withPaths ? link.hostPath : leaf(link.hostPath));
    for (const HostRecord& original : view.links) {
        if (!selection.SelectsHostPath(original.hostPath)) continue;
        HostRecord link = original;
        if (!withPaths) link.hostPath = leaf(link.hostPath);
        const std::string shown =
            Format(kLinkShown, {PrintableHost(link.hostPath), PrintableHost(link.target)});
        // Judged before planning, so that a refused link leaves no folders behind.
        if (!allowLinks && !LinkStaysInside(link.hostPath, link.target, linkPaths)) {
            Warn(Format(kLinkLeavesTarget, {shown}), outcome);
            continue;
        }
        std::string reason;
        const std::optional<HostOutput> plan =
            PlanHostOutput(targetDos, link, true, reason, planned);
        if (!plan) {
            Warn(Format(kLinkNotMade, {shown, reason}), outcome);
            continue;
        }
        const int error = os::CreateHostLink(plan->dosDirectory, plan->hostName, link.target,
                                             link.seconds, link.nanoseconds);
        if (error != 0) {
            Warn(Format(kLinkNotMade, {shown, error == os::kFileExists ? std::string(kLinkNameTaken)
                                                                       : ErrorText(error)}),
                 outcome);
            continue;
        }
        ++made;
        if (!quiet) WriteOut(Format(kLinkLine, {PrintableHost(link.hostPath)}));
    }
    // After their contents: a folder's time changes with every name made in it.
    std::sort(stamps.begin(), stamps.end(), [](const auto& a, const auto& b) {
        return std::count(a.second->hostPath.begin(), a.second->hostPath.end(), '/') >
               std::count(b.second->hostPath.begin(), b.second->hostPath.end(), '/');
    });
    for (const auto& [dos, folder] : stamps)
        os::SetHostModeAndTime(dos, folder->mode, folder->seconds, folder->nanoseconds);
    return made;
}

}  // namespace zeb::cli
