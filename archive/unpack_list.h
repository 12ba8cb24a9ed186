// unpack_list.h — extracting or testing a list of entries, as every front end does it: the
// output planned (with or without stored paths), refused, asked about or created, the entry
// unpacked, kept or erased by its check. What is shown, asked and counted goes through the
// front end's UnpackFrontEnd; where the entries come from, through its EntryWalk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/decode_ahead.h"
#include "archive/entry_progress.h"
#include "archive/extract_entry.h"
#include "archive/unpack_entry.h"
#include "codec/codec_memory.h"
#include "os/files.h"
#include "support/fatal_exit.h"
#include "support/io_fault.h"

namespace zeb {

// Why an entry's output is not written.
enum class OutputRefusal {
    Unsafe,    // its name or stored path could leave the target directory
    TooLong,   // its output path would be longer than 79 characters
    NoFolder,  // a folder of its path cannot be made, or a folder stands in its place
};

enum class OverwriteAnswer { Replace, Keep, Break };

// How one entry of the list ended.
enum class EntryEnd {
    Judged,   // unpacked (or tested) and judged by its check value
    Refused,  // its output cannot be written where it belongs
    Kept,     // not unpacked: the front end kept the existing file or passed the entry
    Stopped,  // the front end broke off at its question: nothing more is unpacked
    Broken,   // Esc in the data, or a volume change broken off: nothing more is unpacked
};

// Where an extracted entry is written until its check value holds.
class EntryOutput {
  public:
    virtual ~EntryOutput() = default;
    virtual IoFault Create(os::File& out, const std::string& path) = 0;
    // The check value holds: the file gets its time and attributes under its name.
    virtual IoFault Keep(os::File& out, const std::string& path, const EntryHeader& last) = 0;
    // The entry failed, broke off or faulted: what was written goes.
    virtual void Drop(os::File& out) = 0;
};

// Written in place: an existing file loses its read-only, hidden and system bits first; the
// file counts as unfinished (a program end erases it) until it is kept.
class InPlaceOutput : public EntryOutput {
  public:
    IoFault Create(os::File& out, const std::string& path) override;
    IoFault Keep(os::File& out, const std::string& path, const EntryHeader& last) override;
    void Drop(os::File& out) override;

  private:
    std::optional<ScopedOutputFile> written_;
};

// What a front end shows, asks and counts while a list is unpacked.
class UnpackFrontEnd {
  public:
    virtual ~UnpackFrontEnd() = default;
    // The progress the entry driver reports to (none: no progress).
    virtual EntryProgress* Progress() = 0;
    // A front end that names some outputs itself (none planned: the entry's own names below
    // the target directory). Refused: the front end said why. Fresh: the path is held by a
    // placeholder of its own, so it is not asked about.
    struct OwnOutput {
        bool planned = false, refused = false, fresh = false;
        std::string path;
    };
    virtual OwnOutput PlanOwnOutput(const ArchiveEntry& /*entry*/) { return {}; }
    // The entry's output is planned (path empty when testing): its line. False: it is passed.
    virtual bool Planned(const ArchiveEntry& entry, const std::string& path) = 0;
    // shown: the output path, or target, stored path and name when no path could be planned.
    virtual void Refused(const ArchiveEntry& entry, const std::string& shown,
                         OutputRefusal why) = 0;
    // The output exists already.
    virtual OverwriteAnswer AskOverwrite(const ArchiveEntry& entry, const std::string& path) = 0;
    // A protected entry is to be extracted and no password was given. False: it is passed.
    virtual bool GoOnWithoutPassword(const ArchiveEntry& /*entry*/) { return true; }
    // The entry's comment, read before its data.
    virtual void EntryComment(std::string_view /*comment*/) {}
    // Right before the data is unpacked.
    virtual void DataBegins(const ArchiveEntry& /*entry*/) {}
    // The entry was unpacked and, when extracted, kept or erased by its check.
    virtual void Judged(const ArchiveEntry& entry, const UnpackedEntry& unpacked,
                        const std::string& path) = 0;
};

struct UnpackListJob {
    CodecMemory* memory = nullptr;
    os::File* archive = nullptr;
    bool test = false;            // nothing is written
    bool withPaths = true;        // the stored paths are made below the target directory
    std::string targetDirectory;  // DOS
    EntryOutput* output = nullptr;
    VolumeSource* volumes = nullptr;  // none: a split entry ends as damaged
    PasswordKey key{};
    bool passwordGiven = false;
    bool showComments = false;  // entry comments go to the front end
    // Entries decoded on threads ahead of the list, where the walk gives its range.
    DecodeAhead* ahead = nullptr;
};

struct UnpackedListEntry {
    EntryEnd end = EntryEnd::Judged;
    UnpackedEntry unpacked;  // valid when Judged or Broken
    IoFault fault;           // the entry stopped there; what was written is gone
};

// Extracts or tests one entry of a list; range: where job.ahead may read ahead of it.
UnpackedListEntry UnpackListedEntry(const UnpackListJob& job, const ArchiveEntry& entry,
                                    UnpackFrontEnd& frontEnd,
                                    const std::optional<AheadRange>& range = std::nullopt);

// Where the entries of a list come from, in order.
class EntryWalk {
  public:
    enum class Step { Entry, End, Stop };
    virtual ~EntryWalk() = default;
    // The next entry to unpack; End: the list is done; Stop: it cannot go on (damage, a fault
    // the walk holds). Entries passed over are the walk's own business.
    virtual Step Next(ArchiveEntry& entry) = 0;
    // After an entry: false stops the list.
    virtual bool After(const ArchiveEntry& entry, const UnpackedListEntry& done) = 0;
    // After Next gave an entry: the part of the archive file whose entries may be read ahead
    // of it (none: no entry is decoded ahead).
    virtual std::optional<AheadRange> Ahead() const { return std::nullopt; }
};

// The entries of one file from a position to its end, in order: entries passed over are
// counted but not given; damage or a read fault stops the walk.
class EntriesInFile : public EntryWalk {
  public:
    EntriesInFile(os::File& file, uint32_t first, uint32_t end)
        : file_(file), position_(first), end_(end) {}
    Step Next(ArchiveEntry& entry) override;
    bool After(const ArchiveEntry&, const UnpackedListEntry&) override { return true; }

    bool Damaged() const { return damaged_; }
    const IoFault& Fault() const { return fault_; }
    // Entries that begin here (not the rest of one from a volume before), and their bytes.
    uint64_t FilesFound() const { return files_; }
    uint64_t BytesFound() const { return bytes_; }

  private:
    os::File& file_;
    uint32_t position_, end_;
    bool damaged_ = false;
    IoFault fault_;
    uint64_t files_ = 0, bytes_ = 0;
};

struct UnpackListResult {
    EntryWalk::Step step = EntryWalk::Step::End;  // Stop also when an entry stopped the list
    std::optional<UnpackedListEntry> last;        // the entry that stopped the list, if one did
};

// Extracts or tests the entries of the walk until it ends, stops, or an entry breaks off or
// faults (the fault is in last).
UnpackListResult UnpackList(const UnpackListJob& job, EntryWalk& walk, UnpackFrontEnd& frontEnd);

}  // namespace zeb
