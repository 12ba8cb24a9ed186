// host_entry.h — the host entry: what an archive written by the command line keeps of Linux
// files beyond their 8.3 view (long UTF-8 names, permission bits, nanosecond UTC times,
// symbolic links, empty folders), as one passed-over entry at the end of the archive. The
// layout is in docs/host_entry.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/archive_format.h"
#include "codec/codec_memory.h"

namespace zeb::os {
class File;
}

namespace zeb::cli {

inline constexpr uint8_t kHostTableMajor = 1;
inline constexpr uint8_t kHostTableMinor = 1;
inline constexpr uint32_t kHostPreambleSize = 12;
inline constexpr uint32_t kHostRecordHeadSize = 5;  // kind, body length
inline constexpr uint32_t kHostFixedBodySize = 1 + 1 + 2 + 2 + 8 + 4 + 2;
inline constexpr size_t kMaxHostTable = 64u << 20;  // unpacked bytes
inline constexpr uint32_t kMaxHostRecords = 4'000'000;
inline constexpr size_t kMaxHostPath = 4095;  // bytes of UTF-8, also for a link's target
inline constexpr size_t kMaxHostComponent = 255;
inline constexpr uint16_t kMaxHostMode = 07777;
// The name of the host entry in its header; readers go by the passed-over bit, not the name.
inline constexpr std::string_view kHostEntryName = "ZEBHOST";
inline constexpr std::string_view kHostEntryExtension = "TAB";

enum class HostKind : uint8_t { File = 1, Folder = 2, Link = 3 };

struct HostRecord {
    HostKind kind = HostKind::File;
    std::string storedPath;  // files: the ordinary entry's stored path, code page 437 ("SRC\")
    std::string dosName;     // files: its display name ("MYDOCU~1.TXT")
    std::string hostPath;    // relative to the archive's root, UTF-8, '/' between parts
    uint16_t mode = 0;       // permission bits as found (at most 07777)
    int64_t seconds = 0;     // modification time, UTC seconds since 1970
    uint32_t nanoseconds = 0;
    std::string target;  // links: the link's text, UTF-8
    bool operator==(const HostRecord&) const = default;
};

// What pairs a record with its ordinary entry: the stored path and the display name, bytewise.
std::string HostKey(std::string_view storedPath, std::string_view dosName);

// Builds a table record by record; Finish gives the whole table with its count and check value.
class HostTableWriter {
  public:
    HostTableWriter();
    void Add(const HostRecord& record);
    uint32_t Count() const { return count_; }
    std::vector<uint8_t> Finish();

  private:
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
};

// Reads a table record by record. Open checks the preamble, the size and the check value;
// Next decodes one record at a time, so a table of many files never costs more than its bytes.
class HostTableReader {
  public:
    // False, with the reason in problem, when the table as a whole is refused.
    bool Open(std::span<const uint8_t> table, std::string& problem);
    enum class Step { Record, End, Broken };
    // Record: out holds the next record of a known kind. Broken: the table does not hold
    // together (problem says why).
    Step Next(HostRecord& out, std::string& problem);
    uint32_t Count() const { return count_; }

  private:
    std::span<const uint8_t> table_;
    size_t position_ = 0, end_ = 0;
    uint32_t count_ = 0, read_ = 0;
};

// Whether a record may be used at all: the host path is relative, of non-empty parts that are
// not "." or "..", without NUL bytes, valid UTF-8 and within the limits; a file's host path
// agrees part by part with its entry's stored path and name. Empty when it may; else why not.
std::string RecordProblem(const HostRecord& record);
// The same for many records in a row: the folders of a file record that agree with the ones
// the last file record checked here are not compared again.
struct FolderCheck {
    std::string hostFolders, storedPath;  // of the last file record found right
};
std::string RecordProblem(const HostRecord& record, FolderCheck& last);

// The records of a table that hold, for the ordinary entries whose keys are given. Every
// refusal is one line in problems: of the whole table (cut short, oversized, a record reaching
// past its end, a wrong check value or major version), or of one record (the rules above, a key
// that names no entry or is there twice, a host path used twice). An entry without a record
// keeps its 8.3 name.
struct HostView {
    std::unordered_map<std::string, HostRecord> files;  // by HostKey
    std::vector<HostRecord> folders, links;
    std::vector<std::string> problems;
    bool found = false;  // the archive ends with a host entry whose table holds together
    const HostRecord* FileOf(std::string_view storedPath, std::string_view dosName) const;
};
HostView ReadHostTable(std::span<const uint8_t> table,
                       const std::unordered_set<std::string>& entryKeys);

// The whole host entry to append at the end of an archive: header (the passed-over bit set, no
// password, no time stamp), then the table packed with the memory's method.
std::vector<uint8_t> HostEntryBytes(CodecMemory& packing, std::span<const uint8_t> table);

// Whether an entry is a host entry: passed over, named as one, first part of no volume set.
bool IsHostEntry(const ArchiveEntry& entry);

// Unpacks a host entry's table (memory set up for unpacking). None, with the reason in
// problem, when the data is oversized, damaged or fails its entry check value.
std::optional<std::vector<uint8_t>> ReadHostEntry(os::File& archive, const ArchiveEntry& entry,
                                                  CodecMemory& unpacking, std::string& problem);

// A link target that stays below the folder of the archive's root: relative, never above the
// root while its ".." parts are followed from the link's folder, and going on through none of
// the links the archive makes (linkPaths: their host paths).
bool LinkStaysInside(std::string_view linkHostPath, std::string_view target,
                     const std::unordered_set<std::string>& linkPaths);

}  // namespace zeb::cli
