// merge_files.h — files merged into an archive (add, update, freshen): the old archive's
// entries copied, or replaced by the file of the same key when it is to be packed (add: always;
// update and freshen: when the file on disk is newer), then the files no entry matched packed
// (not for freshen). The key rule, the packing, what is shown and when to stop belong to the
// front end's MergeFrontEnd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "os/files.h"
#include "os/find.h"
#include "support/io_fault.h"

namespace zeb {

enum class MergeKind { Add, Update, Freshen };

struct MergeItem {
    std::string request;  // the DOS path packed, and looked up for its time
    std::string key;      // by the front end's key rule
    bool used = false;    // matched an entry, or nothing to pack
};

class MergeFrontEnd {
  public:
    virtual ~MergeFrontEnd() = default;
    // The key of an old entry, by the same rule as the items' keys.
    virtual std::string EntryKey(const ArchiveEntry& entry) = 0;
    // Asked before each old entry is read, and before each item compared with it.
    virtual bool StopAtEntry() = 0;
    virtual bool StopInSearch() { return false; }
    // An entry matched the item (marked used).
    virtual void Matched(size_t /*item*/) {}
    // Packs the item at the end of the output (over the entry it replaces, or a new one).
    // False: the merge stops.
    virtual bool Pack(size_t item, bool replacing) = 0;
    // The entry was kept because the item's file is not newer (disk: what the search found,
    // empty when the file is gone). False: the merge stops.
    virtual bool Kept(size_t item, const os::SearchRec& disk) = 0;
    // The old archive is damaged at the position: the merge stops.
    virtual void Damaged(uint32_t position) = 0;
    // Asked before each new item is packed.
    virtual bool StopBeforeNew() { return false; }
};

struct MergeResult {
    bool done = true;  // false: stopped (by the front end, or damage)
    IoFault fault;
};

// The old archive's entries from first to end into the output, in order; entries passed over
// are dropped. attributeMask: the search for an item's file time.
MergeResult MergeOldEntries(os::File& archive, uint32_t first, uint32_t end, os::File& output,
                            MergeKind kind, uint8_t attributeMask, std::vector<MergeItem>& items,
                            MergeFrontEnd& frontEnd);

// The items no entry matched, packed in order.
MergeResult PackRemaining(std::vector<MergeItem>& items, MergeFrontEnd& frontEnd);

}  // namespace zeb
