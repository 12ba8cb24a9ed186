// merge_files.cpp — the old entries copied or replaced, then the new files packed.
#include "archive/merge_files.h"

#include <optional>

#include "archive/archive_rewrite.h"

namespace zeb {
namespace {

// Merges files into an archive in two passes that share the items list. MergeOldEntries goes
// through the old entries, copying each or having the front end pack its replacement, and marks
// matched items as used; PackRemaining then packs the unused ones, so it must run second. A stop
// asked for by the front end returns false with an empty fault, while a failed read or copy
// returns false with the fault set.
MergeResult Stopped() { return {false, {}}; }

}  // namespace

MergeResult MergeOldEntries(os::File& archive, uint32_t first, uint32_t end, os::File& output,
                            MergeKind kind, uint8_t attributeMask, std::vector<MergeItem>& items,
                            MergeFrontEnd& frontEnd) {
    uint32_t position = first;
    while (position < end) {
        if (frontEnd.StopAtEntry()) return Stopped();
        ArchiveEntry entry;
        int error = 0;
        const WalkStatus status = ReadEntryAt(archive, position, end, entry, error);
        if (status == WalkStatus::IoError) return {false, IoFault::Io(error)};
        if (status != WalkStatus::Entry) {
            frontEnd.Damaged(position);
            return Stopped();
        }
        // Moved on before any continue below, since the rest of the loop works from the entry's
        // own offset; otherwise a skipped entry would be read again forever.
        position = entry.End();
        if (IsPassedOver(entry.header)) continue;  // dropped from the new archive
        const std::string key = frontEnd.EntryKey(entry);
        std::optional<size_t> match;
        for (size_t i = 0; i < items.size(); ++i) {
            if (frontEnd.StopInSearch()) return Stopped();
            // An item matches once. A second old entry with the same key takes another unused item
            // or is copied unchanged.
            if (!items[i].used && items[i].key == key) {
                match = i;
                break;
            }
        }
        uint32_t copied = 0;
        if (!match) {
            if (const IoFault fault =
                    AppendBytes(archive, output, entry.offset, entry.header.entryLength, copied))
                return {false, fault};
            continue;
        }
        // Set even when the old entry ends up being kept, so that PackRemaining does not add the
        // file a second time.
        items[*match].used = true;
        frontEnd.Matched(*match);
        os::SearchRec disk;  // a file that is gone counts as not newer
        if (kind != MergeKind::Add) {
            os::Search search;
            if (os::FindFirst(items[*match].request, attributeMask, search, disk) != 0) disk = {};
        }
        // Add replaces without looking at the disk. Otherwise the file must be strictly newer:
        // equal time stamps keep the old entry.
        if (kind == MergeKind::Add ||
            static_cast<int32_t>(disk.time) > static_cast<int32_t>(entry.header.timeStamp)) {
            if (!frontEnd.Pack(*match, true)) return Stopped();
        } else {
            if (const IoFault fault =
                    AppendBytes(archive, output, entry.offset, entry.header.entryLength, copied))
                return {false, fault};
            if (!frontEnd.Kept(*match, disk)) return Stopped();
        }
    }
    return {};
}

MergeResult PackRemaining(std::vector<MergeItem>& items, MergeFrontEnd& frontEnd) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].used) continue;
        if (frontEnd.StopBeforeNew()) return Stopped();
        if (!frontEnd.Pack(i, false)) return Stopped();
        // Marked only after packing succeeded, so an item whose packing stopped the run stays
        // unused.
        items[i].used = true;
    }
    return {};
}

}  // namespace zeb
