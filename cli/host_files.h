// host_files.h — the host entry on the command line's side: what a packing run records of the
// files it packs and of the links and empty folders beside them, how a reader finds the table
// of an archive, and where extracting puts a file under its long name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/cli_archive.h"
#include "cli/cli_exit.h"
#include "cli/cli_inputs.h"
#include "cli/cli_options.h"
#include "cli/cli_select.h"
#include "cli/host_entry.h"
#include "codec/codec_memory.h"

namespace zeb::cli {

// The host path of a full DOS path relative to the archive's root: as many of its last host
// names as its request path stores parts ("C:\WORK\SRC\MYDOCU~1.TXT" packed from C:\WORK
// gives "src/My Document.txt"). Empty when it has no host path. hostPath: the path's host path
// when the caller knows it already (else it is looked up).
std::string HostPathBelowRoot(std::string_view fullDos, std::string_view hostPath = {});
// The last count names of a host path joined by '/' (empty names left out); empty when it has
// fewer ("/home/u/src/a.txt", 2 gives "src/a.txt").
std::string LastHostParts(std::string_view path, size_t count);
std::string HostPathBelowRoot(const PackItem& item);

// The table of an archive's host entry, checked against its entries; empty when the archive
// has none (or --dos). Every refusal is a warning on standard error that raises 1 (with
// complain; else it is kept silent).
HostView LoadHostView(OpenedArchive& archive, CodecMemory& unpacking, bool complain,
                      Outcome& outcome);

// The host table that a rewrite by d keeps (none with --dos, for a self-extracting file, or
// when the archive has none), read with memory set up for packing its new host entry. Non-zero
// with the exit code when the memory cannot be had.
int LoadHostForRewrite(const Options& options, OpenedArchive& archive, CodecMemory& memory,
                       HostView& view, Outcome& outcome);

// What a packing run adds to the host table besides the files: the symbolic links and the
// folders with nothing packed below them, found in the directories named with -r (dot names
// only with -H, exclusions as for files).
struct HostExtras {
    std::vector<HostRecord> records;
    std::vector<std::string> itemPaths;  // HostPathBelowRoot of each item, when -r found them
};
HostExtras FindHostExtras(const Options& options, const std::vector<std::string>& names,
                          const std::vector<PackItem>& items);

// Appends the host entry to an archive written up to its end: one file record for every
// ordinary entry it holds, from the items packed now or else from the old archive's table,
// then the extras and the old table's links and folders that were not found again. onlyPacked:
// the archive holds the entries of the packed items and no others, in their order (a new
// archive), so that its entries need not be read back.
void AppendHostEntry(os::File& out, const std::vector<PackItem>& items,
                     const std::vector<size_t>& packed, const HostView& old,
                     const HostExtras& extras, CodecMemory& memory, uint32_t base = 0,
                     bool onlyPacked = false);

// The links and empty folders of a table that a selection names by long name, taken out of
// it; their host paths in the order of the table.
std::vector<std::string> TakeSelectedExtras(HostView& view, EntrySelection& selection);

// Pairs the old archive's entries with the files of a packing run by long path, so that an
// alias that moved to another file pairs nothing wrong: an entry with a host record has the
// key of its host path, and so has the file of that host path; the others keep their keys by
// stored path and 8.3 name.
class HostPairing {
  public:
    HostPairing(const HostView& old, const std::vector<PackItem>& items);
    std::string EntryKey(const ArchiveEntry& entry, std::string dosKey) const;
    std::string ItemKey(size_t item, std::string dosKey) const;

  private:
    const HostView& old_;
    std::unordered_map<size_t, std::string> claimed_;  // item: its host path
};

// An entry kept for a file whose 8.3 view is now another (its alias moved) was copied last
// into the output: it is copied again under the file's stored path and name, and its host
// record moves to the new key.
void RenameKeptEntry(os::File& out, os::File& archive, const ArchiveEntry& entry,
                     const PackItem& item, HostView& old);

// The record -L extracts an entry without one by: its stored path and name in lower case.
HostRecord LowerCaseRecord(std::string_view storedPath, std::string_view dosName);

// An output under a long name: the DOS directory that holds it (its folders made under their
// host names, none followed when it is a link), the host name of the file, and its DOS path
// when a file of that name exists; taken when something that is no file or folder (a link, a
// FIFO, a device) has the name. None, with the reason, when it cannot be made.
struct HostOutput {
    std::string dosDirectory;
    std::string hostName;
    std::string hostPath;
    std::optional<std::string> existing;
    bool taken = false;
};
// The folders a run has found or made below its target, host path -> DOS path, so that the
// entries of one folder do not look its whole path up again. Writing through a DOS path is
// checked again by os/, so a folder that changed since stays safe.
struct PlannedFolders {
    std::string targetDos, targetHost;
    std::unordered_map<std::string, std::string> folders;
};
std::optional<HostOutput> PlanHostOutput(std::string_view targetDos, const HostRecord& record,
                                         bool withPaths, std::string& reason,
                                         PlannedFolders* planned = nullptr);

// Makes the folders and then the links of a table below the target directory, those the
// selection names (every one when it is empty), and last gives the folders their modes and
// times, the deepest first. Without paths (e) only the empty folders and the links are made,
// under their last names, and no folder gets a time. Links whose target is absolute or leaves
// the target directory, as they are made, are refused with a warning unless allowLinks; a link
// never replaces what exists. Returns how many links and empty folders were made; planned:
// the folders found or made so far below the same target.
size_t RestoreFoldersAndLinks(std::string_view targetDos, const HostView& view,
                              EntrySelection& selection, bool withPaths, bool allowLinks,
                              bool quiet, Outcome& outcome, PlannedFolders* planned = nullptr);

}  // namespace zeb::cli
